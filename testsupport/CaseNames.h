#pragma once
// Names for the cases of parameterised tests, so that CTest's list and a failure name the case
// rather than a number:
//
//     INSTANTIATE_TEST_SUITE_P(Rows, Fixture, ::testing::Values(...), testsupport::ByCaseName());
//
// The parameter's `name` field gives the name; ByCaseNameAndIndex appends the case's index, for
// tables whose names repeat.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testsupport {

// The text with every character a test name cannot hold (all but ASCII letters, digits and '_')
// made '_'; "_" for an empty text.
inline std::string TestNameOf(std::string_view text)
{
    std::string name(text);
    for (char& c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '_';
        if (!allowed)
            c = '_';
    }
    return name.empty() ? std::string("_") : name;
}

struct ByCaseName
{
    template <typename Param> std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return TestNameOf(info.param.name);
    }
};

struct ByCaseNameAndIndex
{
    template <typename Param> std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return TestNameOf(info.param.name) + '_' + std::to_string(info.index);
    }
};

} // namespace testsupport
