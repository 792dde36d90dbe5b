// A fresh session folder and program folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zrtest {

// Creates a private temporary folder with session/, program/ and windows/
// inside, points ZRM_SESSION_DIR, ZRM_PROGRAM_DIR and ZRM_CONFIG_DIR at them,
// and on destruction puts the variables back and removes the folder.
class ScopedSession {
public:
    ScopedSession();
    ~ScopedSession();
    ScopedSession(const ScopedSession&) = delete;
    ScopedSession& operator=(const ScopedSession&) = delete;

    const std::string& root() const { return root_; }
    const std::string& session_dir() const { return session_; }
    const std::string& program_dir() const { return program_; }

private:
    std::string root_, session_, program_;
    std::string old_session_, old_program_, old_config_;
    bool had_session_ = false, had_program_ = false, had_config_ = false;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const ScopedSession& session() const { return *session_; }
    // A path in the program folder.
    std::string program_file(const std::string& name) const { return session_->program_dir() + "/" + name; }

private:
    std::unique_ptr<ScopedSession> session_;
};

}  // namespace zrtest
