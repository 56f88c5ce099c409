// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "BlankCanvas.h"
#include "CompassPaint.h"
#include "RecordingCanvas.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Paint boxes for tests and benchmarks: what the paint pass draws on, in
// place of the window's.

// A box of a fixed size over a canvas of the caller's; the pass's requests
// for another size change nothing.
class FixedBox : public render::PaintTarget {
public:
    FixedBox(int width, int height, render::Canvas &canvas) : m_width(width), m_height(height), m_canvas(canvas) {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    render::Canvas &GetCanvas() override { return m_canvas; }

private:
    int m_width;
    int m_height;
    render::Canvas &m_canvas;
};

// A heading and a compass type that stay as they were set.
class FixedInputs : public render::CompassInputs {
public:
    FixedInputs(std::int32_t heading, render::TCompassType type) : m_heading(heading), m_type(type) {}
    std::int32_t Heading() override { return m_heading; }
    render::TCompassType CompassType() override { return m_type; }

private:
    std::int32_t m_heading;
    render::TCompassType m_type;
};

// A box that takes the sizes the pass sets, with inputs of its own, whose
// every call goes to one trace: the canvas's calls (each label measuring a
// fixed cell), the box's resizes and the reads of the heading.
class TracingBox : public render::PaintTarget, public render::CompassInputs {
public:
    TracingBox(int width, int height, int heading, render::TCompassType type, int textWidth = 20, int textHeight = 18)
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
    render::TCompassType CompassType() override { return m_type; }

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
    render::TCompassType m_type;
    std::ostringstream m_trace;
    render::BlankCanvas m_blank;
    render::RecordingCanvas m_recorder;
};
