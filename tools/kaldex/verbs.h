#pragma once
// The verbs of the kaldex tool. Each returns the exit status: 0 done, 1 a file failed, 2 usage.

#include <iosfwd>
#include <string>
#include <vector>

namespace kaldex::cli {

int run_summary(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_channels(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run_merge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kaldex::cli
