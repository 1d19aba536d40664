/*
 * Checks that the shared server's health endpoint answers 200 and a fixed JSON body with trailing
 * newline, sending no session cookie.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace mes::test {
namespace {

TEST(Health, AnswersWithoutSession) {
    HttpResponse response = request(sharedServer().baseUrl(), "GET", "/auth/health");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"success":true,"message":"服务运行正常"})"
                             "\n");
}

}  // namespace
}  // namespace mes::test
