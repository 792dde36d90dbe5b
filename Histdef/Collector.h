// The first-generation log collector (service 42), a program outside the
// suite, and the field-bus dispatcher (service 40) as the dialogs find them.
#pragma once

#include <windows.h>

#include <cstdint>

// Broadcasts the finds for the dispatcher and then the collector; their
// answers come to `dialog`.
void FindLogServers(HWND dialog);
// Asks the collector to collect one log now; false when the record cannot be stored.
bool RequestCollectBeforeChange(HWND collector, HWND from, uint8_t network, uint16_t logNo);
// Whether a collector's 2074 answer reports a collected log.
bool CollectAnswerOk(LPARAM lParam);
// Ends the conversation with a server.
void EndServerConversation(HWND server, HWND from, WORD service);
// Tells the PC's log collector to load its definitions again.
void BroadcastLogDefinitionsChanged();
