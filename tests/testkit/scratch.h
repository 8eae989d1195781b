// A scratch working folder for unit tests: made empty with a sys/ folder,
// entered for the test, then left and removed.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace zk::testkit {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("zk_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "sys");
        std::filesystem::current_path(dir_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    // Writes a file below the folder, making its folders.
    void put(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary) << content;
    }

private:
    std::filesystem::path old_, dir_;
};

// What `f` writes to standard output.
inline std::string capture_stdout(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace zk::testkit
