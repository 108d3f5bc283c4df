#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstring>
#include <vector>

// Item keys to their places (0, 1, 2, ... in the order added), found by the
// bytes an engine gives for a row: the stock reports look every ledger and
// balance row's item up, and a hash of QStrings made per row costs more
// than reading the row.
class ItemKeys
{
public:
    explicit ItemKeys(qsizetype expected = 0) { rehash(slotsFor(expected)); }

    int size() const { return int(m_keys.size()); }
    const QByteArray &key(int place) const { return m_keys[place]; }

    // The key's place, or -1 for a key not added.
    int find(QByteArrayView key) const
    {
        const quint64 hash = hashOf(key);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.place < 0)
                return -1;
            if (slot.hash == hash && same(slot, key))
                return slot.place;
        }
    }

    // The key's place, the next one when it is new.
    int add(QByteArrayView key)
    {
        const quint64 hash = hashOf(key);
        std::size_t i = hash & m_mask;
        for (;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.place < 0)
                break;
            if (slot.hash == hash && same(slot, key))
                return slot.place;
        }
        m_keys.append(key.toByteArray());
        Slot &slot = m_slots[i];
        slot.hash = hash;
        slot.place = int(m_keys.size() - 1);
        slot.length = int(key.size());
        if (key.size() <= Inline)
            std::memcpy(slot.bytes, key.data(), std::size_t(key.size()));
        if (std::size_t(m_keys.size()) * 2 > m_slots.size())
            rehash(m_slots.size() * 2);
        return int(m_keys.size() - 1);
    }

private:
    // A short key (item codes are) is compared in the slot itself, without
    // reaching for its own memory.
    static constexpr int Inline = 16;
    struct Slot
    {
        quint64 hash = 0;
        int place = -1;
        int length = 0;
        char bytes[Inline];
    };

    bool same(const Slot &slot, QByteArrayView key) const
    {
        if (slot.length != key.size())
            return false;
        if (slot.length <= Inline)
            return std::memcmp(slot.bytes, key.data(), std::size_t(slot.length)) == 0;
        return m_keys[slot.place] == key;
    }

    static std::size_t slotsFor(qsizetype keys)
    {
        std::size_t size = 16;
        while (size < std::size_t(keys) * 2)
            size *= 2;
        return size;
    }

    static quint64 hashOf(QByteArrayView key)
    {
        quint64 h = 14695981039346656037ULL;
        for (const char c : key)
            h = (h ^ quint8(c)) * 1099511628211ULL;
        return h ^ (h >> 29);
    }

    void rehash(std::size_t size)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(size);
        m_mask = size - 1;
        for (const Slot &slot : old) {
            if (slot.place < 0)
                continue;
            std::size_t i = slot.hash & m_mask;
            while (m_slots[i].place >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    QList<QByteArray> m_keys;
};
