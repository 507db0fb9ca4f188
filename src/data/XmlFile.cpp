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

bool enXml::SaveToFile(std::string_view path) const {
    if (path.size() < 3)
        return false;
    std::vector<uint8_t> bytes;
    if (!CXmlBmlConverter::Convert(*this, bytes))
        return false;
    std::string filePath(path.substr(0, path.size() - 3));
    filePath += "lbm";
    return FileSystem::WriteFileAtomic(filePath, bytes.data(), bytes.size());
}
