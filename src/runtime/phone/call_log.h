#pragma once
// What a stand-in service was asked, oldest first, for state dumps and
// tests. Only the latest calls are kept, so a session of any length holds
// the log in bounded memory.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace runtime {

class CallLog {
public:
    static constexpr std::size_t kKept = 1000;

    void add(std::string call) {
        if (calls_.size() == kKept) calls_.erase(calls_.begin());
        calls_.push_back(std::move(call));
    }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};

}  // namespace runtime
