#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace gale {
namespace {

TEST(AtofTest, KeepsSevenDecimalsAndToleratesNullAndJunk) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.123456789", 1.1234567}, {"-2.5", -2.5}, {"abc", 0.0}, {"12px", 12.0}, {nullptr, 0.0}, {"", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected);
    }
    std::string longText(400, '1');
    EXPECT_DOUBLE_EQ(utils::atof(longText.c_str()), std::atof(std::string(256, '1').c_str()));
}

} // namespace
} // namespace gale
