// A fixture whose tests each get an empty registry store in a temporary folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "registry/registry.h"

class StoreFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(QX_TEST_TMP);
    std::string pattern = std::string(QX_TEST_TMP) + "/registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    UseFolder(folder_);
  }
  void TearDown() override {
    registry::CloseStore();
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  // Points the store at another folder (closing the database in use).
  static void UseFolder(const std::string& folder) {
    registry::CloseStore();
    setenv("ZELKO_CONFIG_DIR", folder.c_str(), 1);
  }
  std::string DatabasePath() const { return folder_ + "/registry.db"; }

  std::string folder_;
};
