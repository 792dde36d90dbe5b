// Internals shared by the resource, menu, dialog and control modules.
#pragma once

#include <memory>
#include <string>

#include "zrplatform/resource.h"

namespace zrm::dlg {

// Windows-1252 upper case, and comparison without regard to case.
std::string upper_1252(std::string s);
int compare_nocase(const std::string& a, const std::string& b);

// The resource table a module handle answers with (its own, else the program's).
std::shared_ptr<const Resources> table_of(HINSTANCE inst);
// Whether a resource name (MAKEINTRESOURCE(id), "#id" or a text) names the resource.
bool name_matches(LPCSTR name, int id, const std::string& text_name);

// A menu's state (menu.cpp).
bool menu_item_grayed_by_command(HMENU menu, UINT cmd);

}  // namespace zrm::dlg
