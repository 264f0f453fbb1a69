#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

// One file as a message between the vessel station and a helm station, encoded as a CBOR
// map of text strings; the file's bytes travel as Base64 text.
class CDSXData
{
public:
    CDSXData() = default;
    CDSXData(const QString &strMessageType, const QString &strVesselID,
             const QString &strSourcePath, const QString &strMetaData, const QByteArray &baData);

    // The file's name with its extension; the receiver picks the handling by it.
    const QString &messageType() const { return m_strMessageType; }
    const QString &vesselID() const { return m_strVesselID; }
    // The sender's folder of the file, '/'-separated, without a trailing separator.
    const QString &sourcePath() const { return m_strSourcePath; }
    const QString &metaData() const { return m_strMetaData; }
    const QByteArray &data() const { return m_baData; }

    void setMessageType(const QString &strMessageType) { m_strMessageType = strMessageType; }
    void setVesselID(const QString &strVesselID) { m_strVesselID = strVesselID; }
    void setSourcePath(const QString &strSourcePath) { m_strSourcePath = strSourcePath; }
    void setMetaData(const QString &strMetaData) { m_strMetaData = strMetaData; }
    void setData(const QByteArray &baData) { m_baData = baData; }

    QByteArray serialize() const;
    // The encoded message of one file: name, folder, vessel "default" and the bytes; empty
    // when the encoding comes out empty. The file is not read.
    static QByteArray packFile(const QString &strFilePath, const QByteArray &baContent);
    // The same message as one frame of the helm transport: its length, 4 bytes
    // little-endian, then the message, in place of what strFrame held (its memory is used
    // again). The Base64 text is written straight into the frame.
    static void packFileFrame(const QString &strFilePath, const QByteArray &baContent,
                              std::string &strFrame);
    // Bytes that are not a CBOR map give a message with empty fields; null only when
    // decoding raised an exception.
    static std::shared_ptr<CDSXData> deserialize(const QByteArray &baBytes);

private:
    QString m_strMessageType;
    QString m_strVesselID;
    QString m_strSourcePath;
    QString m_strMetaData;
    QByteArray m_baData;
};
