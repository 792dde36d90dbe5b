// Internals shared by the class library's sources.
#pragma once

#include "afxwin.h"

namespace zrm::afx {

// Whether an object pointer is null (a null object's "safe" members may be called).
bool is_null(const void* p);
// The thread's temporary objects of FromHandle, deleted at idle time.
void delete_temporary_windows();
void delete_temporary_gdi();

}  // namespace zrm::afx
