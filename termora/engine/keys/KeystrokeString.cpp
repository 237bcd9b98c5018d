/*
 * Turns a text with escaped mnemonics into key entries, then feeds them one by one to a session.
 * Parsing finishes before the first key runs and reaches the key table only through the lookup
 * passed in, so it needs no session. Sending watches the session's life token, because a key may
 * delete the session.
 */
#include "termora/engine/keys/KeystrokeString.h"

#include "termora/engine/ports/SessionAutomation.h"
#include "termora/model/CTermoraStatic.h"

std::vector<TypeAheadEntry> KeystrokeString::Parse(QStringView text, char16_t escape,
                                                   const MnemonicLookup& lookup)
{
    std::vector<TypeAheadEntry> keys;
    const auto type = [&](char16_t c) { keys.push_back({TypeAheadEntry::kCharacter, c}); };
    const auto mnemonic = [&](const QString& name) {
        const int id = lookup(name);
        // An unknown name adds nothing, and the caller picks the fallback; id 0 counts as known.
        if (id < 0)
            return false;
        keys.push_back({TypeAheadEntry::kKeyFunction, id});
        return true;
    };
    const qsizetype count = text.size();
    qsizetype i = 0;
    while (i < count) {
        const char16_t c = text[i].unicode();
        if (c == escape) {
            if (i + 1 >= count) {
                type(c);
                break;
            }
            const char16_t next = text[i + 1].unicode();
            if (next == escape) {
                type(escape);
                i += 2;
                continue;
            }
            if (next == u'A' || next == u'S') {
                // With escape @, "@A@x" needs all four characters; "@A@" at the end of the text
                // fails here and is dropped whole.
                if (i + 3 < count && text[i + 2] == escape) {
                    if (mnemonic(QString(QChar(next)) + text[i + 3])) {
                        i += 4;
                        continue;
                    }
                    type(escape);
                    i += 3;
                    continue;
                }
                i += 3;
                continue;
            }
            if (mnemonic(QString(QChar(next)))) {
                i += 2;
                continue;
            }
            type(escape);
            // Steps over the escape only, so the next character gets its ordinary treatment: "@"
            // before a CR still gives Enter.
            i += 1;
            continue;
        }
        if (c >= 0x20) {
            type(c);
        } else if (c == u'\t') {
            mnemonic(QStringLiteral("T"));
        } else if (c == u'\r' || c == u'\n') {
            mnemonic(QStringLiteral("N"));
            // CR LF is one Enter, while LF CR gives two.
            if (c == u'\r' && i + 1 < count && text[i + 1] == u'\n')
                ++i;
        }
        ++i;
    }
    return keys;
}

bool KeystrokeString::Send(SessionAutomation& session, QStringView text, char16_t escape)
{
    const TerminalFamily family = session.RequestedFamily();
    const std::vector<TypeAheadEntry> keys =
        Parse(text, escape, [family](const QString& name) {
            return CTermoraStatic::GetFunctionIdByMnemonic(family, name);
        });
    const std::weak_ptr<const void> life = session.LifeToken();
    bool done = false;
    for (const TypeAheadEntry& key : keys) {
        if (key.kind == TypeAheadEntry::kKeyFunction) {
            // The result is ignored: a refused key function neither stops the text nor keeps the
            // return value false.
            session.ExecuteKeyFunction(key.value);
        } else if (!session.TypeCharacter(char16_t(key.value))) {
            // With "ab", refusing b returns true, refusing a returns false.
            return done;
        }
        done = true;
        if (life.expired())
            return true;
    }
    return done;
}
