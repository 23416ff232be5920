#include "core/drive/pan_resp.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The log lines of the transfer workers carry this exact text.
TEST(PanResp, TextHoldsCodeMessageAndDataInOrder) {
    const struct {
        PanResp resp;
        const char* text;
    } cases[] = {
        {PanResp{0, QString(), true}, R"({"code":0,"msg":"","data":true})"},
        {PanResp{-2, QStringLiteral("已取消 \"a\""), false}, R"({"code":-2,"msg":"已取消 \"a\"","data":false})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.resp.toJsonText(), QString::fromUtf8(c.text));
}

}  // namespace
}  // namespace qm
