// Reads of NETCNF by a condition of the caller ("where ..."), whose values
// the caller puts in through the escaping helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NETCNF.h"
#include "SqlText.h"

namespace netcnf {

// Every row the condition gives, in the order read.
std::vector<NETCNF> Rows(const std::string& condition);
// The first row; false when there is none.
bool Row(const std::string& condition, NETCNF& row);
// Deletes the rows of the condition; the record interface's status.
short Delete(const std::string& condition);
// Runs `body` inside one transaction of the record interface's connection:
// committed when it answers true, else rolled back. False when no
// transaction could begin or the body failed.
bool InTransaction(const std::function<bool()>& body);

}  // namespace netcnf
