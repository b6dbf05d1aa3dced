/*
 * Temporary-file helpers for the tests, plus a log capture that routes the framework's log into
 * its own file, reads it back on request and removes it when destroyed.
 */
#include "tests/support/capture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/log.h"

std::string temp_path(const std::string& stem)
{
    // The process id and this counter together keep names distinct within one run and between
    // parallel test processes.
    static int counter = 0;
    const char* dir = std::getenv("TMPDIR");
    std::ostringstream path;
    path << (dir != nullptr ? dir : "/tmp") << "/dulm-test-" << getpid() << "-" << counter++ << "-" << stem;
    return path.str();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

CapturedLog::CapturedLog() : path_(temp_path("log.txt"))
{
    dulm_set_log(path_.c_str());
}

CapturedLog::~CapturedLog()
{
    dulm_set_log(nullptr);
    unlink(path_.c_str());
}

std::string CapturedLog::text() const
{
    return read_file(path_);
}
