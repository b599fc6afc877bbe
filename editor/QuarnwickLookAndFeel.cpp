/*
 * A LookAndFeel_V4 subclass that sets the palette's default colours and draws tick boxes and
 * rotary knobs in them, using the platform's monospaced font for labels and combo boxes.
 * getLabelFont decides per label: a label with usesOwnFontProperty keeps its own font, a label
 * whose parent is a slider gets the large bold value-box font, and any other label gets 14-point
 * plain. drawRotarySlider places the knob with the static knobGeometry, then draws the track, the
 * lit arc, the body and the pointer.
 */
#include "editor/QuarnwickLookAndFeel.h"

#include "editor/Palette.h"

namespace
{
// One 3 px stroke with rounded ends, shared by the track and the value arc.
const juce::PathStrokeType arcStroke { 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
} // namespace

QuarnwickLookAndFeel::QuarnwickLookAndFeel()
{
    // Defaults for any component that sets no colours of its own.
    setColour (juce::ResizableWindow::backgroundColourId, palette::background);
    setColour (juce::Label::textColourId, palette::captionText);
    setColour (juce::Slider::textBoxTextColourId, palette::valueText);
    setColour (juce::Slider::textBoxBackgroundColourId, palette::valueBackground);
    setColour (juce::Slider::textBoxOutlineColourId, palette::valueOutline);
    setColour (juce::ToggleButton::textColourId, palette::captionText);
}

// A rounded outline, never filled, teal when ticked; a light cross only when ticked. Whether the
// button is enabled, hovered or pressed does not change it.
void QuarnwickLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& /*component*/, float x, float y, float w,
                                        float h, bool ticked, bool /*isEnabled*/, bool /*shouldDrawButtonAsHighlighted*/,
                                        bool /*shouldDrawButtonAsDown*/)
{
    const juce::Rectangle<float> box { x, y, w, h };

    g.setColour (ticked ? palette::tickBoxTicked : palette::tickBoxUnticked);
    // Reduced by 1 px so that the 1.6 px stroke stays inside the box.
    g.drawRoundedRectangle (box.reduced (1.0f), 3.0f, 1.6f);

    if (! ticked)
        return;

    // The cross's inset comes from the width on both axes.
    const auto cross = box.reduced (0.3f * w);
    g.setColour (palette::light);
    // A 20 by 20 box at the origin gives lines from (6, 6) to (14, 14) and from (6, 14) to (14,
    // 6).
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.8f);
    g.drawLine (cross.getX(), cross.getBottom(), cross.getRight(), cross.getY(), 1.8f);
}

juce::Font QuarnwickLookAndFeel::monospaced (float height, int style)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, style));
}

juce::Font QuarnwickLookAndFeel::getComboBoxFont (juce::ComboBox& /*box*/)
{
    return monospaced (14.0f, juce::Font::plain);
}

juce::Font QuarnwickLookAndFeel::getLabelFont (juce::Label& label)
{
    // Checked first, so the title labels keep their own font.
    if (label.getProperties().getWithDefault (usesOwnFontProperty, false))
        return label.getFont();

    // A label inside a slider is the knob's value box.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return monospaced (21.0f, juce::Font::bold);

    // The knobs' captions, among others.
    return monospaced (14.0f, juce::Font::plain);
}

QuarnwickLookAndFeel::KnobGeometry QuarnwickLookAndFeel::knobGeometry (int x, int y, int width, int height)
{
    // A 6 px margin on each side, clamped at zero. A 146 by 146 area gives an inner 134, a body
    // radius of 63, an arc radius of 69 and a centre 73 px in.
    const float innerWidth = static_cast<float> (juce::jmax (0, width - 12));
    const float innerHeight = static_cast<float> (juce::jmax (0, height - 12));
    const float radius = juce::jmin (innerWidth, innerHeight) * 0.5f - 4.0f;
    return { static_cast<float> (x) + 6.0f + innerWidth * 0.5f, static_cast<float> (y) + 6.0f + innerHeight * 0.5f,
             radius, radius + 6.0f };
}

void QuarnwickLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& /*slider*/)
{
    const auto knob = knobGeometry (x, y, width, height);
    // This happens when the smaller side is 20 px or less.
    if (knob.bodyRadius <= 0.0f)
        return; // too small to draw a knob at all

    const float cx = knob.centreX, cy = knob.centreY, r = knob.bodyRadius, ra = knob.arcRadius;
    // The pointer's angle moves linearly from the start angle to the end angle as sliderPos goes
    // from 0 to 1.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    juce::Path track;
    track.addCentredArc (cx, cy, ra, ra, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (palette::track);
    g.strokePath (track, arcStroke);

    // Below this threshold only the unlit track shows, so a knob at its minimum has no lit stub.
    if (sliderPos > 0.001f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, ra, ra, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (palette::light);
        g.strokePath (valueArc, arcStroke);
    }

    const juce::Rectangle<float> body { cx - r, cy - r, 2.0f * r, 2.0f * r };
    // A vertical gradient over the body, from the top colour to the bottom colour.
    g.setGradientFill (juce::ColourGradient (palette::knobBodyTop, cx, cy - r, palette::knobBodyBottom, cx, cy + r, false));
    g.fillEllipse (body);
    g.setColour (palette::knobRim);
    g.drawEllipse (body, 1.5f);

    // The pointer starts at three tenths of the radius and ends inside the rim.
    const float dx = std::sin (angle), dy = -std::cos (angle);
    g.setColour (palette::light);
    // Angle 0 points straight up and grows clockwise. For r = 63 the pointer runs from about 18.9
    // to 54.2 px from the centre.
    g.drawLine (cx + dx * 0.3f * r, cy + dy * 0.3f * r, cx + dx * 0.86f * r, cy + dy * 0.86f * r, 2.4f);
}
