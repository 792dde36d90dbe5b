#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zrtest/session_fixture.h"

// A program folder whose TESK.INI sends the reply files into it.
class UnitLinkTest : public zrtest::SessionTest {
protected:
    void SetUp() override;
    std::string ReplyFile(const std::string& name) const { return program_file(name); }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& text) const;
    void WriteIni(const std::string& extra) const;
};

#include "UnitLink/Commands.h"
// Destroys a response that Execute returned for a command of this type.
void DestroyResponse(int type, void* response);
