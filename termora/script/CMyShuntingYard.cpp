/*
 * Reads a text character by character and evaluates it with two stacks. Digits gather in a buffer
 * until another character ends the number; operators go through PushOperator, which first applies
 * waiting operators that bind more tightly. Reduce takes one operator and its operands and pushes
 * the result, so a sound text ends with exactly one number. Errors are thrown from any depth and
 * caught in Evaluate, which turns them into text. The stacks are members, so Evaluate resets their
 * counts at the start.
 */
#include "termora/script/CMyShuntingYard.h"

#include <climits>
#include <cmath>

// A unary operation gets its operand first and 0 second; a binary one gets the left operand first.
// Parentheses carry no operation.
struct CMyShuntingYard::Operator
{
    char16_t character;
    int precedence;
    int associativity; // 1 left, 2 right, 0 the parentheses
    bool unary;
    double (*operation)(double, double);
};

namespace {

// A raised error: the text without its line feed.
struct EvaluationError
{
    QString text;
};

// Evaluate catches the error and appends the line feed, so texts passed here must not end in one.
[[noreturn]] void raise(const QString& text)
{
    throw EvaluationError {text};
}

constexpr int kLeft = 1;
constexpr int kRight = 2;
// Factors multiplied out before an exponent counts as too large.
constexpr double kMaximumFactors = 1000000.0;

double OperatorNegate(double value, double)
{
    return -value;
}

double OperatorPower(double base, double exponent)
{
    // The order of these tests decides the special cases: 2^-1 and 4^0.5 give 0, while 0^0 gives 1
    // because the zero exponent is met before the base.
    if (exponent < 0)
        return 0;
    if (exponent == 0)
        return 1;
    if (exponent != std::floor(exponent))
        return 0;
    const bool odd = std::fmod(exponent, 2) != 0;
    // Bases whose products never change in size: the product is known at once.
    if (base == 0 || base == 1)
        return base;
    if (base == -1)
        return odd ? -1 : 1;
    // The product of `exponent` factors, one after the other; once it is 0 or infinite, more
    // factors change at most its sign.
    double result = 1;
    double done = 0;
    while (done < exponent) {
        result *= base;
        done += 1;
        // The remaining factors can only flip the sign. (-2)^1025 becomes +infinity after 1024
        // factors; one is left, so the result is -infinity.
        if (result == 0 || std::isinf(result)) {
            if (base < 0 && std::fmod(exponent - done, 2) != 0)
                result = -result;
            return result;
        }
        // Limits the time a script can spend here. An exponent of exactly one million still
        // finishes, because no factor is left then.
        if (done >= kMaximumFactors && done < exponent)
            raise(QStringLiteral("ERROR: Exponent too large"));
    }
    return result;
}

double OperatorMultiply(double a, double b)
{
    return a * b;
}

double OperatorDivide(double a, double b)
{
    if (b == 0)
        raise(QStringLiteral("ERROR: Division by zero"));
    return a / b;
}

double OperatorModulo(double a, double b)
{
    if (b == 0)
        raise(QStringLiteral("ERROR: Division by zero"));
    // The remainder is taken on whole numbers: 7.9 % 2.9 is 7 % 2, which is 1. A divisor of 0.5
    // passes the first zero test but truncates to 0, hence the second one.
    const double dividend = std::trunc(a);
    const double divisor = std::trunc(b);
    // Written as a negated range so that NaN, which fails every comparison, is rejected too;
    // converting such values to int would be undefined.
    if (!(dividend >= INT_MIN && dividend <= INT_MAX) || !(divisor >= INT_MIN && divisor <= INT_MAX))
        raise(QStringLiteral("ERROR: Number out of range"));
    if (divisor == 0)
        raise(QStringLiteral("ERROR: Division by zero"));
    const int x = int(dividend);
    const int y = int(divisor);
    // The quotient does not fit an int, which makes this remainder undefined in C++.
    if (x == INT_MIN && y == -1)
        raise(QStringLiteral("ERROR: Number out of range"));
    return double(x % y);
}

double OperatorAdd(double a, double b)
{
    return a + b;
}

double OperatorSubtract(double a, double b)
{
    return a - b;
}

} // namespace

namespace {

// The precedence 0 of "(" stops the reducing in PushOperator, as no operator that reaches that
// loop is that low. "_" stands for the unary minus; at 10 it binds before "^", so -2^2 is 4.
const CMyShuntingYard::Operator kOperators[] = {
    {u'_', 10, kRight, true, &OperatorNegate},
    {u'^', 9, kRight, false, &OperatorPower},
    {u'*', 8, kLeft, false, &OperatorMultiply},
    {u'/', 8, kLeft, false, &OperatorDivide},
    {u'%', 8, kLeft, false, &OperatorModulo},
    {u'+', 5, kLeft, false, &OperatorAdd},
    {u'-', 5, kLeft, false, &OperatorSubtract},
    {u'(', 0, 0, false, nullptr},
    {u')', 0, 0, false, nullptr},
};

const CMyShuntingYard::Operator* FindShuntingYardOperator(QChar c)
{
    for (const CMyShuntingYard::Operator& op : kOperators)
        if (op.character == c.unicode())
            return &op;
    return nullptr;
}

bool IsSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

// The longest prefix of digits with at most one point; a lone point is 0. A number beyond the
// range of a double is infinite, as the C library reads it.
double ConvertNumber(const QString& buffer)
{
    int end = 0;
    bool point = false;
    while (end < buffer.size()) {
        if (buffer[end] == u'.') {
            if (point)
                break;
            point = true;
        }
        ++end;
    }
    // The edges are completed before the conversion: ".5" becomes "0.5", "5." becomes "5" and "."
    // becomes "0". "1.2.3" has already been cut to "1.2".
    QString prefix = buffer.left(end);
    if (prefix.startsWith(u'.'))
        prefix.prepend(u'0');
    if (prefix.endsWith(u'.'))
        prefix.chop(1);
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    // An overflowing number comes back infinite with ok false, so infinity has to be accepted
    // separately.
    return ok || std::isinf(value) ? value : 0;
}

} // namespace

void CMyShuntingYard::PushNumber(double value)
{
    if (m_numberCount >= kStackSize)
        raise(QStringLiteral("ERROR: Number stack overflow"));
    m_numbers[m_numberCount++] = value;
}

double CMyShuntingYard::PopNumber()
{
    if (m_numberCount <= 0)
        raise(QStringLiteral("ERROR: Number stack empty"));
    return m_numbers[--m_numberCount];
}

void CMyShuntingYard::StackOperator(const Operator* op)
{
    if (m_operatorCount >= kStackSize)
        raise(QStringLiteral("ERROR: Operator stack overflow"));
    m_operators[m_operatorCount++] = op;
}

const CMyShuntingYard::Operator* CMyShuntingYard::PopOperator()
{
    if (m_operatorCount <= 0)
        raise(QStringLiteral("ERROR: Operator stack empty"));
    return m_operators[--m_operatorCount];
}

// The right operand was pushed last and is popped first: for 7-2, x is 2 and y is 7, and the
// operation gets (7, 2).
void CMyShuntingYard::Reduce()
{
    const Operator* op = PopOperator();
    const double x = PopNumber();
    if (op->unary) {
        PushNumber(op->operation(x, 0));
        return;
    }
    const double y = PopNumber();
    // A "(" that was never closed has no operation.
    if (!op->operation)
        raise(QStringLiteral("ERROR: Syntax error"));
    PushNumber(op->operation(y, x));
}

void CMyShuntingYard::PushOperator(const Operator* op)
{
    if (op->character == u'(') {
        StackOperator(op);
        return;
    }
    if (op->character == u')') {
        // Applies everything back to the matching "(" and then removes it; ")" itself is never
        // stacked. With no "(" open, as in "1)", PopOperator raises the error.
        while (m_operatorCount > 0 && m_operators[m_operatorCount - 1]->character != u'(')
            Reduce();
        PopOperator();
        return;
    }
    while (m_operatorCount > 0) {
        const int top = m_operators[m_operatorCount - 1]->precedence;
        // Equal precedence reduces for left operators only: 8-3-2 is (8-3)-2 = 3, but 2^3^2 waits
        // and becomes 2^9 = 512.
        const bool reduce = op->associativity == kRight ? op->precedence < top
                                                        : op->precedence <= top;
        if (!reduce)
            break;
        Reduce();
    }
    StackOperator(op);
}

double CMyShuntingYard::Evaluate(const QString& text, QString& error)
{
    error.clear();
    // Only the counts are reset. Entries left by an earlier, failed evaluation lie above them and
    // are not read.
    m_operatorCount = 0;
    m_numberCount = 0;
    try {
        QString buffer;
        // The previous token: null at the start, else the operator; `afterNumber` when a number
        // was the last.
        const Operator* previous = nullptr;
        bool afterNumber = false;
        const Operator* negate = FindShuntingYardOperator(u'_');
        for (const QChar c : text) {
            // A number is being gathered. An operator that ends it has its left operand, so it
            // needs no test for an expected operand here.
            if (!buffer.isEmpty()) {
                if (IsSpace(c)) {
                    PushNumber(ConvertNumber(buffer));
                    buffer.clear();
                    afterNumber = true;
                    previous = nullptr;
                } else if ((c >= u'0' && c <= u'9') || c == u'.') {
                    buffer.append(c);
                } else if (const Operator* op = FindShuntingYardOperator(c)) {
                    PushNumber(ConvertNumber(buffer));
                    buffer.clear();
                    PushOperator(op);
                    previous = op;
                    afterNumber = false;
                } else {
                    raise(QStringLiteral("ERROR: Syntax error"));
                }
                continue;
            }
            if (const Operator* op = FindShuntingYardOperator(c)) {
                // An operand is due at the start and after any operator but ")". There "-" becomes
                // the unary minus, so "--5" is 5, "(" is allowed, and other operators such as "+"
                // raise an error.
                const bool operandExpected = !afterNumber
                                             && (previous == nullptr || previous->character != u')');
                if (operandExpected) {
                    if (op->character == u'-')
                        op = negate;
                    else if (op->character != u'(')
                        raise(QStringLiteral("ERROR: Illegal use of binary operator (%1)").arg(c));
                }
                PushOperator(op);
                previous = op;
                afterNumber = false;
            } else if ((c >= u'0' && c <= u'9') || c == u'.') {
                buffer.append(c);
            } else if (!IsSpace(c)) {
                raise(QStringLiteral("ERROR: Syntax error"));
            }
        }
        if (!buffer.isEmpty())
            PushNumber(ConvertNumber(buffer));
        while (m_operatorCount > 0)
            Reduce();
        // An empty text leaves 0 numbers, and "3 4" or "2(3)" leave 2, as nothing joins them.
        if (m_numberCount != 1) {
            error = QStringLiteral("ERROR: Number stack has %1 elements after evaluation. Should be 1.\n")
                        .arg(m_numberCount);
            return 0;
        }
        return m_numbers[0];
    } catch (const EvaluationError& raised) {
        error = raised.text + u'\n';
    } catch (...) {
        error = QStringLiteral("ERROR: Unrecognized exception occured.\n");
    }
    return 0;
}
