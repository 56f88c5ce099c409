// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "BlankCanvas.h"
#include "CompassPaint.h"
#include "RecordingCanvas.h"

#include <sstream>
#include <string>
#include <vector>

// A paint box for tests: every label measures a fixed cell, and every call
// the pass makes, reads of the inputs included, goes to one trace.
class RecordedBox : public render::PaintTarget, public render::CompassInputs {
public:
    RecordedBox(int width, int height, int heading, int type, int textWidth = 20, int textHeight = 18)
        : m_width(width), m_height(height), m_heading(heading), m_type(type),
          m_blank(textWidth, textHeight), m_recorder(m_blank, m_trace) {}

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int width) override
    {
        m_trace << "SetWidth " << width << '\n';
        m_width = width;
    }
    void SetHeight(int height) override
    {
        m_trace << "SetHeight " << height << '\n';
        m_height = height;
    }
    render::Canvas &GetCanvas() override { return m_recorder; }
    render::CanvasBase &State() { return m_blank; }

    std::int32_t Heading() override
    {
        m_trace << "ReadHeading\n";
        return m_heading;
    }
    int CompassType() override { return m_type; }

    // Paints as the platform would, each pass headed by "Pass W H".
    int Paint()
    {
        return render::PaintUntilSettled(*this, *this, [this](int w, int h) {
            m_trace << "Pass " << w << ' ' << h << '\n';
        });
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_trace.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The lines of one kind ("LineTo", "TextOut", ...) in the last pass.
    std::vector<std::string> LastPass(const std::string &kind) const
    {
        std::vector<std::string> out;
        for (const std::string &line : Lines()) {
            if (line.rfind("Pass ", 0) == 0)
                out.clear();
            else if (line.rfind(kind + ' ', 0) == 0)
                out.push_back(line);
        }
        return out;
    }

private:
    int m_width;
    int m_height;
    int m_heading;
    int m_type;
    std::ostringstream m_trace;
    render::BlankCanvas m_blank;
    render::RecordingCanvas m_recorder;
};
