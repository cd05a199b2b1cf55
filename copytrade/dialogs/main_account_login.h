#pragma once

// The main account's login in the copy-trading program: the broker login dialog on the copy
// engine's main connection, waiting ten seconds; a login that times out stops that connection,
// so copying never starts unseen.

#include <memory>

#include "terminal/brokerlogin/broker_login_dlg.h"

inline constexpr int kMainLoginTicks = 10;

std::unique_ptr<BrokerLoginRoute> Copy_MainAccountRoute();
