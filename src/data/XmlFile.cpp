// Loading and saving of enXml trees: through the XML cache and the binary form.

#include "data/BinaryXml.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"

bool enXml::LoadFromFile(std::string_view path) {
    const enXml* cached = XmlCache::GetInstance().Get(path);
    if (!cached)
        return false;
    CopyFrom(*cached);
    return true;
}

void enXml::SaveToFile(std::string_view path) const {
    if (path.size() < 3)
        return;
    std::vector<uint8_t> bytes;
    if (!CXmlBmlConverter::Convert(*this, bytes))
        return;
    std::string filePath(path.substr(0, path.size() - 3));
    filePath += "lbm";
    (void)FileSystem::WriteFileAtomic(filePath, bytes.data(), bytes.size());
}
