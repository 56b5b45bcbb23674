/*
 * Appends JSON to one string in the order of the calls, with no tree in between. Keys and values
 * pass through BeforeValue, which decides on the comma from a stack holding one flag per open
 * object or array. Callers have to pair each Begin with its End and follow each Key with one
 * value, as neither is checked.
 */
#include "qmrtool/json_writer.h"

#include <cstdio>

namespace QMRTool
{
    // Key calls this too, so the comma lands before the name, and m_AfterKey then keeps the value
    // from getting one of its own. Key("a").Number(1).Key("b") gives "a":1,"b": as a result.
    void JsonWriter::BeforeValue()
    {
        if (m_AfterKey)
        {
            m_AfterKey = false;
            return;
        }
        if (!m_HasMembers.empty() && m_HasMembers.back())
            m_Text += ",";
        if (!m_HasMembers.empty())
            m_HasMembers.back() = true;
    }

    void JsonWriter::AppendQuoted(const std::string& inValue)
    {
        m_Text += '"';
        for (const char character : inValue)
        {
            const auto byte = static_cast<unsigned char>(character);
            if (character == '"' || character == '\\')
            {
                m_Text += '\\';
                m_Text += character;
            }
            else if (byte < 0x20 || byte >= 0x7F)
            {
                // Texts from song files are bytes of no known encoding: anything but printable
                // ASCII goes out as the code point of the same number.
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", byte);
                m_Text += escape;
            }
            else
                m_Text += character;
        }
        m_Text += '"';
    }

    JsonWriter& JsonWriter::BeginObject()
    {
        // This has to run before the push, so that the comma and the flag belong to the enclosing
        // container and the new one starts out empty.
        BeforeValue();
        m_Text += "{";
        m_HasMembers.push_back(false);
        return *this;
    }

    JsonWriter& JsonWriter::EndObject()
    {
        m_Text += "}";
        // Returns to the flag of the enclosing container, which BeginObject already marked as
        // having a member.
        m_HasMembers.pop_back();
        return *this;
    }

    JsonWriter& JsonWriter::BeginArray()
    {
        BeforeValue();
        m_Text += "[";
        m_HasMembers.push_back(false);
        return *this;
    }

    JsonWriter& JsonWriter::EndArray()
    {
        m_Text += "]";
        m_HasMembers.pop_back();
        return *this;
    }

    JsonWriter& JsonWriter::Key(const std::string& inName)
    {
        BeforeValue();
        AppendQuoted(inName);
        m_Text += ":";
        m_AfterKey = true;
        return *this;
    }

    JsonWriter& JsonWriter::String(const std::string& inValue)
    {
        BeforeValue();
        AppendQuoted(inValue);
        return *this;
    }

    JsonWriter& JsonWriter::Number(long long inValue)
    {
        BeforeValue();
        m_Text += std::to_string(inValue);
        return *this;
    }

    JsonWriter& JsonWriter::Bool(bool inValue)
    {
        BeforeValue();
        m_Text += inValue ? "true" : "false";
        return *this;
    }

    JsonWriter& JsonWriter::Null()
    {
        BeforeValue();
        m_Text += "null";
        return *this;
    }
}
