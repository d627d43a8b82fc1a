#pragma once

class QIODevice;

// The open file a document serialises itself into or out of.
class Archive {
public:
    enum class Mode { Store, Load };

    Archive(QIODevice& device, Mode mode) : m_device(device), m_mode(mode) {}

    bool IsStoring() const { return m_mode == Mode::Store; }
    bool IsLoading() const { return m_mode == Mode::Load; }
    QIODevice& Device() const { return m_device; }

private:
    QIODevice& m_device;
    Mode m_mode;
};
