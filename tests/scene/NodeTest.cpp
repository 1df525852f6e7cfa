#include "scene/Node.h"

#include <gtest/gtest.h>

TEST(NodeTest, Placeholder) {}
