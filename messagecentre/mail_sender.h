#pragma once

#include <string>

#include "messagecentre/mail_settings.h"

// Mails a text to the addresses of a list ("a@x;b@y;"), also to the first account's own
// mailbox, with the footer of the suite's alert mails: through the first mail account, and
// through the second when the first did not get the mail taken. Blocks the caller for the
// dialogues.
void Sys_SendMail(const std::string& addressList, const std::string& title, const std::string& content);

// Sends one mail through `account` in one connection to the list's addresses and
// `copyAddress` (named with the sender's display name): "OK" once the server took the message,
// else the text of the step that failed.
std::string EMAIL_sendmail(const std::string& title, const std::string& content,
                           const std::string& addressList, const MailAccount& account,
                           const std::string& copyAddress);
