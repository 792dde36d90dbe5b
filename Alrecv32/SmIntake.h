// System-manager alarms pushed by the units: the intake and the unit-table
// entries it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "AlrecvRecords.h"
#include "SCAlarms.h"

struct VNETCNF;
// An ANSI text as a wide text of n characters (NUL-padded).
void WideText(const char* text, char16_t* out, size_t n);
// The first unit-table row the tail selects.
bool ReadUnit(const std::string& tail, VNETCNF& row);
// The same read with the record interface's status (0 found).
short ReadUnitStatus(const std::string& tail, VNETCNF& row);
// The MAC of the unit whose report is being taken in.
void SetCurrentUnitMac(const uint8_t* mac);
uint32_t FindFreeAddress(uint32_t a, uint16_t w);
// The new row's virtual address; 0 when no row could be added.
uint32_t InsertUnitRow(const char16_t* name1, const char16_t* name2, const char16_t* name3, uint32_t a, uint16_t w,
                       const char* text);
uint32_t AddUnlistedUnit(const char16_t* name3, uint16_t w, const char* text);
// The virtual address of the unit the current MAC and its IP address name; 0 none.
uint32_t FindOrAddUnitAddress(const char16_t* site, const char16_t* device, uint16_t w, const char* ip);
// Whether the last FindOrAddUnitAddress met a failing database (its 0 then
// means "not known yet", not "cannot be added").
bool UnitLookupMetDatabaseError();

void FillAlarmFromZRSC(alrecv::AlarmRecord& a, const ZRSCAlarmRecord& r);
int ClassifyUnitAlarm(const alrecv::AlarmRecord& a);
void BuildUnitAlarmCopy(alrecv::AlarmCopy& c, const ZRSCAlarmRecord& r, const alrecv::AlarmRecord& a, int state);
// Whether the text is an IPv4 address in dotted-quad form.
bool IsDottedQuad(const char* text);
// A push from an address that is no known unit, or not the address of the
// unit the document names, was refused: a system alarm
// naming the address, once per address and hour.
// why: as the unit link's refusals (0 no known unit, 1 not the named unit's
// address, 2 the unit address in the document is no dotted quad).
void ReportRefusedPeer(uint32_t address, int why = 0);
// Ends the hour of refused-peer system alarms when it is over (from the tick).
void ReportRefusedPeersOfTheHour();
// A pushed alarm refused its receipt because the intake spool could not keep it.
void ReportSpoolFailure(int error);
