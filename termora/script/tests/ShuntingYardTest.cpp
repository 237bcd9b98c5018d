/*
 * Checks the number and the exact error text, final newline included, that CMyShuntingYard gives
 * for infix expressions. The table test builds a new evaluator for each row, so no row can depend
 * on what an earlier one left behind. The limits test does the opposite: it keeps one evaluator
 * and one error string through two overflows and then expects a normal result.
 */
#include "termora/script/CMyShuntingYard.h"

#include <gtest/gtest.h>

namespace {

// The value is compared for failing rows too, so their 0 means that Evaluate must return 0 along
// with an error.
struct EvaluatorCase
{
    const char* text;
    double value;
    const char* error; // empty: none
};

TEST(ShuntingYardTest, Table)
{
    // Grouping shows in the results: "10 - 4 - 3" is 3 (from the right it would be 9) and "2 ^ 3 ^
    // 2" is 2 ^ 9 = 512 (from the left 64). The remainder works on whole numbers: "7.9 % 3.2" is 7
    // % 3 = 1, and in "5 % 0.5" the divisor becomes 0.
    const EvaluatorCase cases[] = {
        {"1 + 2 * 3", 7, ""},
        {"(1 + 2) * 3", 9, ""},
        {"10 - 4 - 3", 3, ""},
        {"2 ^ 3 ^ 2", 512, ""},
        {"7 % 3", 1, ""},
        {"-7 % 3", -1, ""},
        {"7.9 % 3.2", 1, ""},
        {"-3 + 5", 2, ""},
        {"2 * -3", -6, ""},
        {"--2", 2, ""},
        {"-2 ^ 2", 4, ""},
        {"2 ^ -1", 0, ""},
        {"2 ^ 0.5", 0, ""},
        {"5 ^ 0", 1, ""},
        {"1.5.5 + 1", 2.5, ""},
        {"+1", 0, "ERROR: Illegal use of binary operator (+)\n"},
        {"2 * * 3", 0, "ERROR: Illegal use of binary operator (*)\n"},
        {"1 / 0", 0, "ERROR: Division by zero\n"},
        {"1 % 0", 0, "ERROR: Division by zero\n"},
        {"1 2", 0, "ERROR: Number stack has 2 elements after evaluation. Should be 1.\n"},
        {"", 0, "ERROR: Number stack has 0 elements after evaluation. Should be 1.\n"},
        {"  ", 0, "ERROR: Number stack has 0 elements after evaluation. Should be 1.\n"},
        {"1 + a", 0, "ERROR: Syntax error\n"},
        {"1,5", 0, "ERROR: Syntax error\n"},
        {"(1 + 2", 0, "ERROR: Number stack empty\n"},
        {"1 + 2)", 0, "ERROR: Operator stack empty\n"},
        {"_2", 0, "ERROR: Illegal use of binary operator (_)\n"},
        // No defined result: error texts, never a crash.
        {"1 + (2 + 3", 0, "ERROR: Syntax error\n"},
        {"5 % 0.5", 0, "ERROR: Division by zero\n"},
        {"-2147483648 % -1", 0, "ERROR: Number out of range\n"},
        {"10000000000 % 3", 0, "ERROR: Number out of range\n"},
        {"1.0000001 ^ 100000000000", 0, "ERROR: Exponent too large\n"},
        {"2 ^ 100000000000", 0, ""}, // infinity, at once
        {"1 ^ 100000000000000", 1, ""},
        {"-1 ^ 100000000001", 1, ""}, // the unary minus binds tighter: (-1) ^ odd is -1
    };
    for (const EvaluatorCase& c : cases) {
        SCOPED_TRACE(c.text);
        CMyShuntingYard evaluator;
        QString error;
        const double value = evaluator.Evaluate(QString::fromUtf8(c.text), error);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // The value column is not read for these two rows; their results are checked here.
        if (QString::fromUtf8(c.text) == u"2 ^ 100000000000")
            EXPECT_TRUE(std::isinf(value));
        else if (QString::fromUtf8(c.text) == u"-1 ^ 100000000001")
            EXPECT_EQ(value, -1);
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(ShuntingYardTest, StackLimits)
{
    CMyShuntingYard evaluator;
    QString error;
    QString numbers = QStringLiteral("1");
    // Makes 65 numbers joined by 64 operators. Because ^ groups from the right, nothing can be
    // worked out before the end, so the numbers pile up; with + the stack would stay short.
    for (int i = 0; i < 64; ++i)
        numbers += QStringLiteral(" ^ 1");
    evaluator.Evaluate(numbers, error);
    EXPECT_EQ(error, QStringLiteral("ERROR: Number stack overflow\n"));
    evaluator.Evaluate(QString(65, u'(') + u'1', error);
    EXPECT_EQ(error, QStringLiteral("ERROR: Operator stack overflow\n"));
    // The object serves again after a failure.
    EXPECT_EQ(evaluator.Evaluate(QStringLiteral("2+2"), error), 4);
    // The string still held the overflow text before the last call, so Evaluate itself has to
    // clear it.
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
