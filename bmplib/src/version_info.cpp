// Version data of the library file, readable with `readelf -p .kvbmp_version`.
namespace {

[[gnu::used, gnu::section(".kvbmp_version")]] const char kVersionStrings[] =
    "FileVersion=1.0.3.0\0"
    "ProductVersion=1.0.3.0\0"
    "FileDescription=Image Processing DLL\0"
    "Comments=Now supports 24-bit bitmaps!\0"
    "CompanyName=Quelto\0"
    "InternalName=KvBmp\0"
    "OriginalFilename=KvBmp.dll\0"
    "ProductName=Emblix Utility Support DLL\0"
    "LegalTrademarks=None\0"
    "PrivateBuild=No\0"
    "SpecialBuild=No";

} // namespace
