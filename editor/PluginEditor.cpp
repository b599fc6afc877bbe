/*
 * The editor fills itself with the background and holds one Panel of fixed native size, which it
 * scales as a whole to the window's width. The Panel draws the accent title band with the product
 * and maker names, then four captioned rotary knobs, each bound through a SliderAttachment to its
 * parameter in the processor's parameters tree. The Panel is built before the editor's constructor
 * body runs, so its knobs are set up before the editor installs its look and feel. Panel::resized
 * lays everything out in the Panel's own unscaled coordinates, and placeKnob gives each knob a
 * square rotary area with its value box below.
 */
#include "editor/PluginEditor.h"

#include "editor/Palette.h"
#include "plugin/PluginProcessor.h"

namespace
{
// The accent band's height; paint and resized both clamp it to the panel's height, so a panel
// shorter than this is all band.
constexpr int titleBandHeight = 44;
// The value box's size, passed to setTextBoxStyle; placeKnob also reserves valueBoxHeight under
// every rotary area.
constexpr int valueBoxWidth = 96;
constexpr int valueBoxHeight = 28;
} // namespace

//==============================================================================
TarnGloamAudioProcessorEditor::TarnGloamAudioProcessorEditor (TarnGloamAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), panel (processorToEdit)
{
    setLookAndFeel (&editorLookAndFeel);
    addAndMakeVisible (panel);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Locking the window to the panel's aspect ratio keeps its height in step, since resized
    // scales by width alone.
    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio (static_cast<double> (panelWidth) / panelHeight);
    // Set last, after the limits and the ratio, so the first resized already sees them.
    setSize (panelWidth, panelHeight);
}

TarnGloamAudioProcessorEditor::~TarnGloamAudioProcessorEditor()
{
    // Detaches the look and feel installed in the constructor before the editor goes away.
    setLookAndFeel (nullptr);
}

void TarnGloamAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);
}

void TarnGloamAudioProcessorEditor::resized()
{
    // The panel keeps its own size; the window scales it as a whole, by the width alone.
    const float scale = static_cast<float> (getWidth()) / static_cast<float> (panelWidth);
    // A window twice panelWidth wide gives a scale of 2; the bounds below stay at the native size,
    // so Panel::resized always works in the same coordinates.
    panel.setTransform (juce::AffineTransform::scale (scale));
    panel.setBounds (0, 0, panelWidth, panelHeight);
}

//==============================================================================
TarnGloamAudioProcessorEditor::Panel::Panel (TarnGloamAudioProcessor& processorToControl)
    : processor (processorToControl)
{
    for (auto* label : { &titleLabel, &makerLabel })
    {
        label->setColour (juce::Label::textColourId, palette::titleText);
        label->setBorderSize (juce::BorderSize<int> (0));
        // With this property set, getLabelFont returns the font given by setFont below rather than
        // its 14-point default.
        label->getProperties().set (QuarnwickLookAndFeel::usesOwnFontProperty, true);
    }

    titleLabel.setText ("TARNGLOAM", juce::dontSendNotification);
    titleLabel.setFont (QuarnwickLookAndFeel::monospaced (22.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    makerLabel.setText ("VORLA", juce::dontSendNotification);
    makerLabel.setFont (QuarnwickLookAndFeel::monospaced (13.0f, juce::Font::bold));
    makerLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (makerLabel);

    // Each knob is captioned with its parameter's ID and bound to that parameter. All captions come
    // first, then all knobs, then their bindings, so the children lie title, maker, the four
    // captions, the four knobs: the order an accessibility reader follows.
    const struct
    {
        tarngloam::Parameter parameter;
        juce::Label& caption;
        juce::Slider& knob;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment;
    } knobs[] = {
        { tarngloam::Parameter::bleed, bleedLabel, bleedSlider, bleedAttachment },
        { tarngloam::Parameter::fuzz, fuzzLabel, fuzzSlider, fuzzAttachment },
        { tarngloam::Parameter::grain, grainLabel, grainSlider, grainAttachment },
        { tarngloam::Parameter::age, ageLabel, ageSlider, ageAttachment },
    };
    for (const auto& k : knobs)
        setupCaption (k.caption, tarngloam::infoOf (k.parameter).id);
    for (const auto& k : knobs)
        setupKnob (k.knob);
    for (const auto& k : knobs)
        k.attachment = attach (tarngloam::infoOf (k.parameter).id, k.knob);
}

TarnGloamAudioProcessorEditor::Panel::~Panel() = default;

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    TarnGloamAudioProcessorEditor::Panel::attach (const juce::String& parameterId, juce::Slider& knob)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, parameterId,
                                                                                   knob);
}

void TarnGloamAudioProcessorEditor::Panel::setupCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, palette::captionText);
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (label);
}

void TarnGloamAudioProcessorEditor::Panel::setupKnob (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    // The value box shows the parameter's value followed by this suffix.
    slider.setTextValueSuffix (" %");
    // The value box is made now, copying these colours from the slider: the look and feel is not
    // installed yet, so colours set only there would never reach the box.
    slider.setColour (juce::Slider::textBoxTextColourId, palette::valueText);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, palette::valueBackground);
    slider.setColour (juce::Slider::textBoxOutlineColourId, palette::valueOutline);
    addAndMakeVisible (slider);
}

void TarnGloamAudioProcessorEditor::Panel::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);
    g.setColour (palette::accent);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (getWidth()),
                                        static_cast<float> (juce::jmin (getHeight(), titleBandHeight))));
}

void TarnGloamAudioProcessorEditor::Panel::resized()
{
    auto bounds = getLocalBounds();
    // The same clamp as in paint, so the labels sit exactly on the drawn band.
    const auto band = bounds.removeFromTop (juce::jmin (getHeight(), titleBandHeight));

    auto header = band.reduced (16, 6);
    // Inside the band, inset 16 px at the sides and 6 px top and bottom, the title takes the left
    // two thirds and the maker the rest.
    titleLabel.setBounds (header.removeFromLeft (header.getWidth() * 2 / 3));
    makerLabel.setBounds (header);

    auto body = bounds.reduced (16, 12);
    // The top row is 198 px high, with an 18 px gap below it; the bottom row takes what is left.
    // Each row is split in half, left cell first.
    auto topRow = body.removeFromTop (198);
    body.removeFromTop (18);
    auto bottomRow = body;

    const auto topLeft = topRow.removeFromLeft (topRow.getWidth() / 2);
    const auto bottomLeft = bottomRow.removeFromLeft (bottomRow.getWidth() / 2);

    // The largest sizes differ: bleed 150, fuzz 112, grain and age 124.
    placeKnob (topLeft, bleedLabel, bleedSlider, 150);
    placeKnob (topRow, fuzzLabel, fuzzSlider, 112);
    placeKnob (bottomLeft, grainLabel, grainSlider, 124);
    placeKnob (bottomRow, ageLabel, ageSlider, 124);
}

void TarnGloamAudioProcessorEditor::Panel::placeKnob (juce::Rectangle<int> cell, juce::Label& caption,
                                                      juce::Slider& knob, int largestSize)
{
    auto rest = cell;
    // Caption 22 px, then a 2 px gap, each clamped to what remains so a tiny cell never goes
    // negative.
    caption.setBounds (rest.removeFromTop (juce::jmin (22, rest.getHeight())));
    rest.removeFromTop (juce::jmin (2, rest.getHeight()));

    // The knob stands on the cell's bottom edge, its value box below the rotary area.
    const int size = juce::jmax (0, juce::jmin (rest.getHeight() - valueBoxHeight, cell.getWidth(), largestSize));
    // For a 200 by 198 cell, rest is 174 high and size is min(146, 200, 150) = 146, so the knob's
    // top lies 24 px down, right under the caption and gap.
    knob.setBounds (cell.getX() + cell.getWidth() / 2 - size / 2, cell.getY() + cell.getHeight() - size - valueBoxHeight,
                    size, size + valueBoxHeight);
}
