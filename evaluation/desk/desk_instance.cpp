/*
 * Builds the names by which other processes find a desk: the instance name depends on the edition
 * alone, the window title on the user id alone.
 */
#include "evaluation/desk/desk_instance.h"

#include "foundation/edition.h"
#include "platform/instance_lock.h"

std::string Desk_InstanceName() {
    return Sys_IsSpEdition() ? "Assaydesk_Sp" : "Assaydesk";
}

std::string Desk_MainTitle(const std::string& userId) {
    return "雀弓评测系统-" + userId;
}

bool Desk_RaiseRunning(const std::string& userId) {
    return platform::InstanceLock::SendToRunningInstance(Desk_InstanceName(), userId);
}
