#pragma once
// CMyShuntingYard: the arithmetic of scripts. Evaluates a text of unsigned decimal numbers, the
// binary operators + - * / % ^, a unary minus and parentheses to one double by the shunting-yard
// method: operators wait on a stack of 64 and are applied to a stack of 64 numbers as precedence
// (unary minus 10, ^ 9, * / % 8, + - 5) and associativity (^ and unary minus from the right) ask.
//
// Every failure is an error text ending in a line feed ("ERROR: Syntax error", "ERROR: Division by
// zero", the stack texts, ...) and the result 0; nothing leaves Evaluate. Texts that have no
// defined result give an error text too: a "(" still open when the text ends, a "%" whose divisor
// truncates to 0 or whose operands leave the 32-bit range (INT_MIN % -1 included), and a whole
// exponent too large to multiply out (more than a million factors before the product settles).
// One object serves one evaluation at a time; it allocates nothing for its stacks.

#include <QString>

class CMyShuntingYard
{
public:
    static constexpr int kStackSize = 64;

    struct Operator;

    CMyShuntingYard() = default;
    virtual ~CMyShuntingYard() = default;

    double Evaluate(const QString& text, QString& error);

private:
    void PushNumber(double value);
    double PopNumber();
    void StackOperator(const Operator* op);
    const Operator* PopOperator();
    void PushOperator(const Operator* op);
    void Reduce();

    const Operator* m_operators[kStackSize] {};
    int m_operatorCount = 0;
    double m_numbers[kStackSize] {};
    int m_numberCount = 0;
};
