#pragma once
// A name table of the settings store: objects held by shared pointer under their name upper-cased
// in the letters "a" to "z" only (every other character stays), so names differ in case for those
// 26 letters alone. A session or dialog that keeps an object keeps a valid object when the table
// replaces or drops it.

#include <QString>
#include <map>
#include <memory>
#include <vector>

template <typename T> class SettingsNameTable
{
public:
    using Map = std::map<QString, std::shared_ptr<T>>;

    static QString Key(const QString& name)
    {
        QString key = name;
        for (QChar& c : key) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - (u'a' - u'A'));
        }
        return key;
    }

    std::shared_ptr<T> Find(const QString& name) const
    {
        const auto it = m_objects.find(Key(name));
        return it == m_objects.end() ? nullptr : it->second;
    }

    // Stores the object under its name's key, replacing the one held there.
    void Add(const QString& name, std::shared_ptr<T> object)
    {
        m_objects[Key(name)] = std::move(object);
    }

    void Remove(const QString& name) { m_objects.erase(Key(name)); }

    std::vector<std::shared_ptr<T>> Objects() const
    {
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(m_objects.size());
        for (const auto& entry : m_objects)
            objects.push_back(entry.second);
        return objects;
    }

    std::size_t Size() const { return m_objects.size(); }
    typename Map::const_iterator begin() const { return m_objects.begin(); }
    typename Map::const_iterator end() const { return m_objects.end(); }

private:
    Map m_objects;
};
