// The work table TMPDES: description rows (ZRCDES.h) copied in by the
// configuration upload, worked on there and made into parameter files.
#pragma once

#include "ZRCDES.h"

class CMySQLTMPDES : public CMySQLDescriptionTable<CMySQLTMPDES> {
public:
    // Writes the three values into the columns of every value type.
    short Update(const char* table, short keyNo, void* record) override;
    // Runs the tail as a whole statement; answers the insert id it gave, 1 when it did not run.
    short InsertEx(const char* table, void* record, DbExRequest* request) override;
};
