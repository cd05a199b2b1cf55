#pragma once

// Whether the real broker account is logged in. The trading core's broker-message thread sets
// it when the broker session comes up and clears it when it goes down (switching the trading
// environment sets it too); the network check reads it. Any thread may read or write it.
void Trade_SetBrokerLoggedIn(bool loggedIn);
bool Trade_IsBrokerLoggedIn();
