#pragma once

#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

// A number (a row, a position) for each text, in one flat table: a
// report's fill-in asks it once per row for items in no useful order, and
// a short key (item and partner codes are) is compared in the slot itself
// without reaching for the text's own memory.
class TextKeyTable
{
public:
    void reserve(int count)
    {
        size_t size = 16;
        while (size < size_t(count) * 2)
            size <<= 1;
        m_slots.assign(size, Slot());
        m_long.clear();
        m_used = 0;
    }
    // Keeps the row already there for a text met again.
    void insertFirst(const QString &text, int row)
    {
        if (m_slots.empty())
            reserve(8);
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const quint32 hash = hashOf(text);
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[i];
            if (slot.row < 0) {
                place(slot, hash, text, row);
                ++m_used;
                return;
            }
            if (slot.hash == hash && same(slot, text))
                return;
        }
    }
    int find(QStringView text) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 hash = hashOf(text);
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[i];
            if (slot.row < 0)
                return -1;
            if (slot.hash == hash && same(slot, text))
                return slot.row;
        }
    }

private:
    static constexpr int Inline = 10;
    struct Slot
    {
        quint32 hash = 0;
        qint32 row = -1;
        // Characters held here, or -1 - the position of the text in m_long.
        qint32 length = 0;
        char16_t text[Inline];
    };
    static quint32 hashOf(QStringView text)
    {
        // FNV-1a: the keys are short, and the same each run.
        quint32 h = 2166136261u;
        for (QChar c : text)
            h = (h ^ c.unicode()) * 16777619u;
        return h;
    }
    bool same(const Slot &slot, QStringView text) const
    {
        if (slot.length < 0)
            return m_long[size_t(-1 - slot.length)] == text;
        return slot.length == text.size()
               && std::memcmp(slot.text, text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0;
    }
    void place(Slot &slot, quint32 hash, const QString &text, int row)
    {
        slot.hash = hash;
        slot.row = row;
        if (text.size() <= Inline) {
            slot.length = qint32(text.size());
            std::memcpy(slot.text, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        } else {
            slot.length = -1 - qint32(m_long.size());
            m_long.push_back(text);
        }
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.size() * 2, Slot());
        for (const Slot &slot : old) {
            if (slot.row < 0)
                continue;
            for (size_t i = slot.hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
                if (m_slots[i].row < 0) {
                    m_slots[i] = slot;
                    break;
                }
            }
        }
    }
    std::vector<Slot> m_slots;
    std::vector<QString> m_long;
    size_t m_used = 0;
};
