// The XML parser of the desktop and its tools: Qt Core's stream reader.

#include "XmlCheck.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace brv {

// The text goes in decoded, so an encoding the declaration names (the file was UTF-16 or Latin-1
// before it was made UTF-8) is not applied a second time.
XmlCheck checkXml(std::string_view utf8) {
    QXmlStreamReader xml(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    XmlCheck result;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError()) break;
        if (xml.isStartElement() && result.root.empty()) {
            result.root = xml.name().toString().toStdString();
            // What follows a root that is no score is not looked at: the kind of document says enough.
            if (result.root != "score-partwise") return result;
        }
    }
    if (xml.hasError()) {
        QString reason = xml.errorString();
        while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        result.error = reason.toStdString();
        result.line = int(xml.lineNumber());
    }
    return result;
}

std::string firstAttributeOf(std::string_view utf8, std::string_view element, std::string_view attribute) {
    QXmlStreamReader xml(QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())));
    const QString name = QString::fromUtf8(element.data(), qsizetype(element.size()));
    const QString key = QString::fromUtf8(attribute.data(), qsizetype(attribute.size()));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == name) {
            const QString value = xml.attributes().value(key).toString();
            if (!value.isEmpty()) return value.toStdString();
        }
    }
    return {};
}

}  // namespace brv
