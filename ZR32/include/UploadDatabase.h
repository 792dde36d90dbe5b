// The configuration upload program's own statements on a private MySQL
// connection of the calling process, beside the record interface.
#pragma once

#include "SqlClient.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs one statement and keeps its whole result: 0, or the client's return
// number (17: the server refused the statement).
int Cfgload_1_Execute(const char* sql);
// The next row of the kept result (column texts, null for NULL); null
// without a result or after its last row.
char** Cfgload_1_GetFirstRecord(void);
char** Cfgload_1_GetNextRecord(void);
// Frees the kept result.
void Cfgload_1_ClearSQLResult(void);

#ifdef __cplusplus
}
#endif
