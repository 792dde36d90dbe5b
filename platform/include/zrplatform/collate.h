// Text comparison in the user locale's order (lstrcmpi): case ignored,
// symbols before digits before letters, accented letters beside their base
// letters, hyphens and apostrophes counting only when all else is equal.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif
int lstrcmpiA(LPCSTR a, LPCSTR b);
#define lstrcmpi lstrcmpiA
#ifdef __cplusplus
}

#include <string>
namespace zrm {
// The same order for texts that may hold zero bytes.
int collate_nocase(const std::string& a, const std::string& b);
}  // namespace zrm
#endif
