#pragma once
// Shared helpers of the CSV tests: a scratch folder, and files written into it byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "kaldex/errors.h"
#include "kaldex/store.h"
#include "test_support.h"

namespace kaldex::test {

inline std::filesystem::path csv_fixture(const std::string& name) {
    return testing::fixture_path("csv", name);
}

using testing::message_of;

/// A fresh scratch folder per test, removed afterwards; the store starts and ends empty.
class CsvScratch : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "kaldex_csv_" + std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests have "/" in their names
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        clear_data_vectors();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        clear_data_vectors();
    }

    std::filesystem::path write(const std::string& name, std::string_view bytes) const {
        const auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

}  // namespace kaldex::test
