#pragma once

#include <string>

#include "messagecentre/smailer.h"

// The two mail accounts, settings of config/config.ini (nothing is built in):
//   [MailAccount1] and [MailAccount2]: Host, Port (25, or 465 for SMTPS), Security ("STARTTLS",
//     the default, or "SMTPS"), Sender (the sender address), User, Password: kept sealed with
//     the user's key (foundation/protected_secret.h); a password written there in the clear is
//     sealed in its place when it is first read;
//   [Mail]: CaFile (certificates trusted beside the system's; relative to the program folder
//     unless absolute), ConnectTimeoutSeconds and ReceiveTimeoutSeconds (30 each).
struct MailAccount {
    SMailer::MailServer server;
    std::string sender;
};

struct MailSettings {
    MailAccount first;
    MailAccount second;
};

MailSettings Mail_LoadSettings();
