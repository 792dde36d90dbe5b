// The system-manager model the suite does not serve: recognised by the
// unit's hardware address, stored in VNETCNF or asked of the unit.
#pragma once

#include <cstdint>

#include "VNETCNF.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the unit at the host is of the refused model, else 0.
int IsIPAddressForSM463(const char* host);
int IsIPAddressForSM463_C(const char* host);
// The same for the host of a VNETCNF row.
int IsTheUnitSM463(VNETCNF row);
int IsUnitMAC_SWVer_SM463(VNETCNF row);
// The same for the unit of a virtual address; 0 when no row has it.
int IsVirtualAddressForZSM463(const uint32_t* virtualAddress);
int IsVirtualAddressForZSM463_C(const uint32_t* virtualAddress);
// The refusal box.
void DisplaySM463BlockMessageBox(void);
void ShowSM463BlockMessageBox(void);

#ifdef __cplusplus
}

namespace zr32::sclink {
// The organisation identifier at the start of the units' hardware addresses.
constexpr uint8_t kUnitMacPrefix[3] = {0x00, 0xD0, 0xEA};
// VersionInfo written with an address learnt from the unit.
constexpr int kModelCheckedVersion = 4;
}  // namespace zr32::sclink
#endif
