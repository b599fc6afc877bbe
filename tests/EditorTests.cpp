/*
 * Drives the plugin editor and its look and feel through a real processor. It covers the fixed 480
 * × 482 panel layout and child order, and proportional resizing done by scaling the panel rather
 * than laying it out again. It also covers the two-way binding between the four knobs and their
 * parameters, drag direction, and the fonts, knob geometry and pixel colours the look and feel
 * draws. The helpers reach into a slider's text-box label and fake a double-click, and knob index
 * i is paired with entry i of the parameter table. Pixel tests draw into images at an enlarged
 * scale and sample known points.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/PluginEditor.h"

#include <array>

using namespace testing_support;

namespace
{
using Editor = TarnGloamAudioProcessorEditor;

// Returns the first Label child of the slider, which for a slider with a text box is its value
// box. Returns null when the slider has no such child.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// Index 0 to 3 gives bleed, fuzz, grain and age. The knob test pairs this order with
// parameterTable, so the two must stay aligned. The index is not range-checked.
juce::Slider* knobsOf (Editor& editor, int index)
{
    juce::Slider* knobs[] = { &editor.panel.bleedSlider, &editor.panel.fuzzSlider, &editor.panel.grainSlider,
                              &editor.panel.ageSlider };
    return knobs[index];
}


// Builds a mouse event at the slider's centre with a click count of 2 and hands it straight to
// mouseDoubleClick, without going through the desktop's event dispatch.
void doubleClick (juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                  juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 2, false);
    slider.mouseDoubleClick (event);
}
} // namespace

TEST (Editor, PanelLayoutAt480By482)
{
    TarnGloamAudioProcessor processor;
    Editor editor (processor);
    ASSERT_EQ (editor.getWidth(), 480);
    ASSERT_EQ (editor.getHeight(), 482);
    auto& panel = editor.panel;

    const struct
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "title", panel.titleLabel, { 16, 6, 298, 32 } },      { "maker", panel.makerLabel, { 314, 6, 150, 32 } },
        { "BLEED caption", panel.bleedLabel, { 16, 56, 224, 22 } }, { "FUZZ caption", panel.fuzzLabel, { 240, 56, 224, 22 } },
        { "GRAIN caption", panel.grainLabel, { 16, 272, 224, 22 } }, { "AGE caption", panel.ageLabel, { 240, 272, 224, 22 } },
        { "BLEED knob", panel.bleedSlider, { 55, 80, 146, 174 } },   { "FUZZ knob", panel.fuzzSlider, { 296, 114, 112, 140 } },
        { "GRAIN knob", panel.grainSlider, { 66, 318, 124, 152 } },  { "AGE knob", panel.ageSlider, { 290, 318, 124, 152 } },
    };
    // Bounds are in panel coordinates. The columns split at x = 240, with 224-wide captions at x
    // 16 and 240, and the knobs come in three sizes: 146, 112 and 124.
    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.name;

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 480, 482));
    EXPECT_EQ (panel.titleLabel.getText(), "TARNGLOAM");
    EXPECT_EQ (panel.makerLabel.getText(), "VORLA");
    EXPECT_EQ (panel.bleedLabel.getText(), tarngloam::infoOf (Parameter::bleed).id);
    EXPECT_EQ (panel.ageLabel.getText(), tarngloam::infoOf (Parameter::age).id);

    // The children lie title, maker, the four captions, then the four knobs.
    const juce::Component* expectedOrder[] = { &panel.titleLabel,  &panel.makerLabel,  &panel.bleedLabel,
                                               &panel.fuzzLabel,   &panel.grainLabel,  &panel.ageLabel,
                                               &panel.bleedSlider, &panel.fuzzSlider,  &panel.grainSlider,
                                               &panel.ageSlider };
    // Child order is z-order, so later children paint above earlier ones.
    ASSERT_EQ (panel.getNumChildComponents(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (panel.getChildComponent (i), expectedOrder[i]) << "child " << i;

    // Each knob's value box is the 96 x 28 box centred under its rotary area.
    auto* box = valueBoxOf (panel.fuzzSlider);
    ASSERT_NE (box, nullptr);
    // These are the fuzz knob's own coordinates. The knob is 112 wide, so (112 - 96) / 2 = 8 from
    // the left, and 140 - 28 = 112 from the top, which puts the box at the bottom.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (8, 112, 96, 28));
}

TEST (Editor, ResizingKeepsTheRatioAndScalesThePanel)
{
    TarnGloamAudioProcessor processor;
    Editor editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Width is held between 360 and 960, and height follows the 480 : 482 ratio. 360 gives a
    // height of 361.5, rounded to 362, at scale 360 / 480 = 0.75. 960 gives 964 at scale 2.
    // Requests outside the range land on the nearest limit.
    const struct
    {
        int requestedWidth;
        juce::Rectangle<int> result;
        float scale;
    } cases[] = {
        { 360, { 0, 0, 360, 362 }, 0.75f }, { 960, { 0, 0, 960, 964 }, 2.0f }, { 200, { 0, 0, 360, 362 }, 0.75f },
        { 2000, { 0, 0, 960, 964 }, 2.0f }, { 480, { 0, 0, 480, 482 }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestedWidth);
        // Only the right edge is treated as moving, so the constrainer adjusts the width and
        // derives the height from the ratio.
        constrainer->setBoundsForComponent (&editor, { 0, 0, c.requestedWidth, 482 }, false, false, false, true);
        EXPECT_EQ (editor.getLocalBounds(), c.result);
        // The panel keeps its design size and is only transformed. A pure scale with no shear or
        // translation keeps its top-left at the editor's origin.
        EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 480, 482));
        const auto transform = editor.panel.getTransform();
        EXPECT_FLOAT_EQ (transform.mat00, c.scale);
        EXPECT_FLOAT_EQ (transform.mat11, c.scale);
        EXPECT_EQ (transform.mat01, 0.0f);
        EXPECT_EQ (transform.mat02, 0.0f);
        EXPECT_EQ (transform.mat12, 0.0f);
        EXPECT_EQ (editor.panel.bleedSlider.getBounds(), juce::Rectangle<int> (55, 80, 146, 174)) << "never re-laid out";
    }
}

TEST (Editor, KnobsFollowAndSetTheirParameters)
{
    TarnGloamAudioProcessor processor;
    auto editor = std::make_unique<Editor> (processor);

    // Every knob opens showing its parameter's default, rounded to a whole percent with a " %"
    // suffix, and turns with vertical drags.
    for (int i = 0; i < 4; ++i)
    {
        const auto& info = tarngloam::parameterTable[static_cast<size_t> (i)];
        auto* box = valueBoxOf (*knobsOf (*editor, i));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), juce::String (juce::roundToInt (info.defaultPercent)) + " %") << info.id;
        EXPECT_EQ (knobsOf (*editor, i)->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    }

    // The host moves a parameter: its knob follows.
    setPercent (processor, Parameter::fuzz, 73.0f);
    EXPECT_FLOAT_EQ (static_cast<float> (editor->panel.fuzzSlider.getValue()), 73.0f);
    EXPECT_EQ (valueBoxOf (editor->panel.fuzzSlider)->getText(), "73 %");

    // Typing into a value box sets the parameter, and the box shows the whole-number text.
    valueBoxOf (editor->panel.grainSlider)->setText ("61.6", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (percentOf (processor, Parameter::grain), 61.6f);
    EXPECT_EQ (valueBoxOf (editor->panel.grainSlider)->getText(), "62 %");

    // A double-click returns the knob to its parameter's default.
    setPercent (processor, Parameter::age, 90.0f);
    doubleClick (editor->panel.ageSlider);
    // 30 is the age default. Setting 90 first shows that the double-click really moved the value.
    EXPECT_FLOAT_EQ (percentOf (processor, Parameter::age), 30.0f);

    // Closing and reopening shows the same values: they live in the processor.
    editor.reset();
    Editor reopened (processor);
    EXPECT_FLOAT_EQ (static_cast<float> (reopened.panel.fuzzSlider.getValue()), 73.0f);
    EXPECT_EQ (valueBoxOf (reopened.panel.grainSlider)->getText(), "62 %");
    EXPECT_EQ (valueBoxOf (reopened.panel.ageSlider)->getText(), "30 %");
}

TEST (Editor, KnobsTurnWithVerticalDragsOnly)
{
    TarnGloamAudioProcessor processor;
    Editor editor (processor);
    auto& knob = editor.panel.grainSlider;

    // Grain starts at 20. An 80-pixel sideways drag must not move it.
    drag (knob, { 80.0f, 0.0f });
    EXPECT_FLOAT_EQ (percentOf (processor, Parameter::grain), 20.0f) << "a horizontal drag leaves the value";

    // Negative y is upwards on screen.
    drag (knob, { 0.0f, -60.0f });
    EXPECT_GT (percentOf (processor, Parameter::grain), 20.0f) << "dragging up turns the knob up";

    const float raised = percentOf (processor, Parameter::grain);
    drag (knob, { 0.0f, 40.0f });
    EXPECT_LT (percentOf (processor, Parameter::grain), raised) << "dragging down turns it back";
}

TEST (Editor, ProcessorCreatesItsOwnEditor)
{
    TarnGloamAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // createEditor hands over ownership, and the unique_ptr deletes the editor at the end of the
    // test.
    EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    EXPECT_TRUE (editor->isResizable());
}

TEST (LookAndFeel, LabelAndComboBoxFonts)
{
    QuarnwickLookAndFeel lookAndFeel;
    // Every font below is expected in the platform's default monospaced face.
    const auto mono = juce::Font::getDefaultMonospacedFontName();

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    auto* valueBox = valueBoxOf (slider);
    ASSERT_NE (valueBox, nullptr);
    // A label inside a slider is treated as a value box and gets 21 points, bold.
    const auto valueFont = lookAndFeel.getLabelFont (*valueBox);
    EXPECT_EQ (valueFont.getTypefaceName(), mono);
    EXPECT_EQ (valueFont.getHeight(), 21.0f);
    EXPECT_TRUE (valueFont.isBold());

    juce::Label caption;
    juce::Label withOwnFont;
    withOwnFont.setFont (juce::Font (juce::FontOptions (40.0f, juce::Font::italic)));
    // A plain label and one with its own 40-point italic font both come back 14-point, upright and
    // not bold, so the look and feel ignores a label's own font.
    for (auto* label : { &caption, &withOwnFont })
    {
        const auto font = lookAndFeel.getLabelFont (*label);
        EXPECT_EQ (font.getTypefaceName(), mono);
        EXPECT_EQ (font.getHeight(), 14.0f);
        EXPECT_FALSE (font.isBold());
        EXPECT_FALSE (font.isItalic());
    }

    juce::ComboBox shortBox, tallBox;
    shortBox.setSize (100, 12);
    tallBox.setSize (100, 80);
    // The combo box font does not follow the box's height: boxes 12 and 80 pixels tall both get
    // 14.
    for (auto* box : { &shortBox, &tallBox })
    {
        const auto font = lookAndFeel.getComboBoxFont (*box);
        EXPECT_EQ (font.getTypefaceName(), mono);
        EXPECT_EQ (font.getHeight(), 14.0f);
        EXPECT_FALSE (font.isBold());
    }
}

TEST (LookAndFeel, TitleAndMakerDrawInTheirOwnFonts)
{
    TarnGloamAudioProcessor processor;
    Editor editor (processor);
    // The title and maker labels get their own sizes, while a caption keeps the 14-point default.
    const auto title = editor.editorLookAndFeel.getLabelFont (editor.panel.titleLabel);
    const auto maker = editor.editorLookAndFeel.getLabelFont (editor.panel.makerLabel);
    EXPECT_EQ (title.getHeight(), 22.0f);
    EXPECT_TRUE (title.isBold());
    EXPECT_EQ (maker.getHeight(), 13.0f);
    EXPECT_TRUE (maker.isBold());
    EXPECT_EQ (editor.editorLookAndFeel.getLabelFont (editor.panel.bleedLabel).getHeight(), 14.0f);
}

TEST (LookAndFeel, KnobGeometryForThePanelsThreeSizes)
{
    const struct
    {
        int size;
        float body, arc;
    } cases[] = { { 146, 63.0f, 69.0f }, { 112, 46.0f, 52.0f }, { 124, 52.0f, 58.0f } };

    // The body radius is half the side less 10 and the arc radius is half the side less 4. So 146
    // gives 63 and 69, 112 gives 46 and 52, and 124 gives 52 and 58.
    for (const auto& c : cases)
    {
        const auto knob = QuarnwickLookAndFeel::knobGeometry (10, 20, c.size, c.size);
        EXPECT_EQ (knob.bodyRadius, c.body) << c.size;
        EXPECT_EQ (knob.arcRadius, c.arc) << c.size;
        EXPECT_EQ (knob.centreX, 10.0f + c.size * 0.5f);
        EXPECT_EQ (knob.centreY, 20.0f + c.size * 0.5f);
    }

    // A non-square area gives a round knob sized by the shorter side, centred.
    const auto wide = QuarnwickLookAndFeel::knobGeometry (0, 0, 200, 112);
    // For 200 × 112 the shorter side, 112, sets the radius at 46, and the centre sits at half the
    // width, 100.
    EXPECT_EQ (wide.bodyRadius, 46.0f);
    EXPECT_EQ (wide.centreX, 100.0f);
}

TEST (LookAndFeel, ValueArcAppearsOnlyAbovePosition0_001)
{
    QuarnwickLookAndFeel lookAndFeel;
    juce::Slider slider;
    // The rotary range runs from 1.2π to 2.8π radians, measured clockwise from straight up, as the
    // probe below computes it.
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;

    // Sample the arc a little past its start, where the value arc would begin.
    const auto knob = QuarnwickLookAndFeel::knobGeometry (0, 0, 146, 146);
    const float probeAngle = start + 0.2f;
    // Angle 0 points up and angles grow clockwise. x adds the sine and y subtracts the cosine
    // because screen y grows downward.
    const int px = juce::roundToInt (knob.centreX + std::sin (probeAngle) * knob.arcRadius);
    const int py = juce::roundToInt (knob.centreY - std::cos (probeAngle) * knob.arcRadius);

    // Draws the knob afresh into a cleared 146-pixel image at the given position and returns the
    // pixel at the probe point.
    const auto colourAt = [&] (float pos) {
        juce::Image image (juce::Image::ARGB, 146, 146, true);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 146, 146, pos, start, end, slider);
        return image.getPixelAt (px, py);
    };

    const auto track = juce::Colour (0xff38424f);
    const auto light = juce::Colour (0xffe9e5d9);
    // At 0 and at 0.001 the probe must still show the track, so the value arc appears only above
    // 0.001. At full position the arc covers the probe in the light colour. The 0.1 brightness
    // margin allows for antialiasing.
    for (float pos : { 0.0f, 0.001f })
    {
        const auto colour = colourAt (pos);
        EXPECT_LT (std::abs (colour.getBrightness() - track.getBrightness()), 0.1f) << pos;
    }
    const auto full = colourAt (1.0f);
    EXPECT_LT (std::abs (full.getBrightness() - light.getBrightness()), 0.1f);
}

namespace
{
// A tick box drawn through the look and feel at four times its size, so that its 1.6-pixel
// outline and 1.8-pixel cross cover whole pixels, on a fill the box must leave as it is.
constexpr int tickBoxScale = 4;
const juce::Colour tickBoxGround { 0xff102030 };

// The image is filled first, so pixels the tick box leaves untouched read back as exactly
// tickBoxGround. The box is drawn at (5, 5, 40, 40) in logical units inside a 50-unit square.
juce::Image drawTickBox (QuarnwickLookAndFeel& lookAndFeel, bool ticked, bool enabled, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, 50 * tickBoxScale, 50 * tickBoxScale, true);
    juce::Graphics g (image);
    g.fillAll (tickBoxGround);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (tickBoxScale)));
    juce::ToggleButton button;
    lookAndFeel.drawTickBox (g, button, 5.0f, 5.0f, 40.0f, 40.0f, ticked, enabled, highlighted, down);
    return image;
}

juce::Colour tickBoxPixel (const juce::Image& image, float x, float y)
{
    // Maps a logical point to the pixel under it by multiplying by the scale and truncating.
    return image.getPixelAt (static_cast<int> (x * tickBoxScale), static_cast<int> (y * tickBoxScale));
}

// Compares pixel by pixel. Both images must be the same size, as every call here makes them.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// True when any pixel matches the colour within the tolerance on each of red, green and blue.
// Alpha is not compared.
bool imageHolds (const juce::Image& image, juce::Colour colour, int tolerance)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

TEST (LookAndFeel, TickBoxIsARoundedOutlineWithACrossWhenTicked)
{
    QuarnwickLookAndFeel lookAndFeel;
    const juce::Colour tickedOutline { 0xff5f8b86 }, untickedOutline { 0xff3c4a58 }, cross { 0xffe9e5d9 };

    // The box (5, 5, 40, 40): its outline runs along x = 6 (1 in from the edge), its cross spans
    // (17, 17) to (33, 33) (0.3 of the width in) and crosses at the centre (25, 25).
    const struct
    {
        const char* place;
        float x, y;
        juce::Colour ticked, unticked;
    } cases[] = {
        { "left outline", 6.0f, 25.0f, tickedOutline, untickedOutline },
        { "top outline", 25.0f, 6.0f, tickedOutline, untickedOutline },
        { "right outline", 44.0f, 25.0f, tickedOutline, untickedOutline },
        { "bottom outline", 25.0f, 44.0f, tickedOutline, untickedOutline },
        { "cross centre", 25.0f, 25.0f, cross, tickBoxGround },
        { "falling diagonal", 20.0f, 20.0f, cross, tickBoxGround },
        { "rising diagonal", 20.0f, 30.0f, cross, tickBoxGround },
        { "inside, off the cross", 10.0f, 25.0f, tickBoxGround, tickBoxGround },
        { "inside, past the cross's end", 14.0f, 14.0f, tickBoxGround, tickBoxGround },
        { "outside the box", 2.0f, 25.0f, tickBoxGround, tickBoxGround },
    };

    const auto ticked = drawTickBox (lookAndFeel, true, true, false, false);
    const auto unticked = drawTickBox (lookAndFeel, false, true, false, false);
    // Each point is checked in both states. The outline colour changes with the tick, the cross
    // appears only when ticked, and points off the drawing keep the ground.
    for (const auto& c : cases)
    {
        EXPECT_EQ (tickBoxPixel (ticked, c.x, c.y), c.ticked) << "ticked, " << c.place;
        EXPECT_EQ (tickBoxPixel (unticked, c.x, c.y), c.unticked) << "not ticked, " << c.place;
    }

    // Disabled, highlighted or pressed, it looks the same.
    for (const bool isTicked : { true, false })
        for (const auto& flags : { std::array<bool, 3> { false, false, false }, std::array<bool, 3> { true, true, false },
                                   std::array<bool, 3> { true, false, true }, std::array<bool, 3> { false, true, true } })
            EXPECT_TRUE (sameImages (drawTickBox (lookAndFeel, isTicked, flags[0], flags[1], flags[2]),
                                     isTicked ? ticked : unticked))
                << "ticked " << isTicked << ", enabled " << flags[0] << ", highlighted " << flags[1] << ", down "
                << flags[2];
}

TEST (LookAndFeel, AToggleButtonDrawsThroughItsTickBoxInThePalette)
{
    QuarnwickLookAndFeel lookAndFeel;
    juce::ToggleButton toggle ("MONO");
    toggle.setLookAndFeel (&lookAndFeel);
    // The toggle is sized 160 × 40 and drawn at three times scale over a dark fill, so its text
    // and tick box cover enough pixels to find their colours.
    toggle.setSize (160, 40);

    const auto drawn = [&] (bool ticked) {
        toggle.setToggleState (ticked, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 160 * 3, 40 * 3, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1a222e));
        g.addTransform (juce::AffineTransform::scale (3.0f));
        // paintEntireComponent draws through the toggle's look and feel, so the tick box here is
        // the same one the previous test checks pixel by pixel.
        toggle.paintEntireComponent (g, false);
        return image;
    };

    const auto ticked = drawn (true), unticked = drawn (false);
    const juce::Colour text { 0xffd8dde2 }, cross { 0xffe9e5d9 };
    // The text is matched within 4 per channel and the box colours within 2. A single matching
    // pixel anywhere in the image is enough.
    EXPECT_TRUE (imageHolds (ticked, text, 4)) << "its text in the caption colour";
    EXPECT_TRUE (imageHolds (unticked, text, 4));
    EXPECT_TRUE (imageHolds (ticked, juce::Colour (0xff5f8b86), 2)) << "teal outline when ticked";
    EXPECT_TRUE (imageHolds (ticked, cross, 2)) << "the light cross when ticked";
    EXPECT_TRUE (imageHolds (unticked, juce::Colour (0xff3c4a58), 2)) << "slate outline when not";
    // The ticked outline colour must be absent when the box is not ticked, which shows that the
    // outline really switches.
    EXPECT_FALSE (imageHolds (unticked, juce::Colour (0xff5f8b86), 2));
    // Detaches the look and feel so that the button no longer refers to it.
    toggle.setLookAndFeel (nullptr);
}
