// What Explorer shows of the installed programs: scripts/check-windows runs
// this under Wine on the .exe files an installation put in place, and it reads
// back their version information and icon with the calls Explorer uses.
//   check_version_info.exe VERSION PUBLISHER FOLDER
// Plain C++ against the Windows API, like check_windows_settings.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every result goes through check() into these two counters, and the exit status depends on failed
// alone.
int passed = 0;
int failed = 0;

// Turns wide text into UTF-8 for printf. The length of -1 makes the first call count the
// terminating null too, so the string is made one byte shorter and the second call writes that
// null over the string's own terminator. A single "ę" gives size 3 and a string of 2 bytes. If the
// first call returns 0, the result is empty.
std::string narrow(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

void check(bool ok, const std::wstring& what, const std::wstring& detail = {})
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL: %s %s\n", narrow(what).c_str(), narrow(detail).c_str());
}

// The comparison is exact, with no trimming or case folding, and a failure prints both texts.
void same(const std::wstring& actual, const std::wstring& expected, const std::wstring& what)
{
    check(actual == expected, what, L"gave \"" + actual + L"\", expected \"" + expected + L"\"");
}

struct Program {
    const wchar_t* file;
    const wchar_t* description;
};

// Each entry goes through the same set of checks in checkProgram(). The descriptions must match
// the resources character for character, including the dash in the second one.
const Program kPrograms[] = {
    {L"checkerconf.exe", L"Konfiguracja sprawdzarek"},
    {L"checkerconf-cli.exe", L"Konfiguracja sprawdzarek – wiersz poleceń"},
};

// "2.41" as Windows keeps it: two words of two 16-bit numbers each.
void versionWords(const std::wstring& version, DWORD& high, DWORD& low)
{
    // Starts at zero so that parts left out of the version count as 0.
    unsigned parts[4] = {};
    swscanf(version.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    // MAKELONG takes the low half first, so the minor number is passed before the major. "2.41"
    // gives high = 0x00020029 and low = 0.
    high = MAKELONG(parts[1], parts[0]);
    low = MAKELONG(parts[3], parts[2]);
}

// Looks in one fixed language and code page table, so a string stored only under another pair
// counts as absent. Absent and zero-length values both give "(none)", which then shows up in the
// failure text. The value found points into info; returning a wstring copies it out.
std::wstring stringValue(const std::vector<char>& info, const std::wstring& name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\041504B0\\" + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return L"(none)";
    return static_cast<const wchar_t*>(value);
}

void checkProgram(const std::wstring& folder, const Program& program, const std::wstring& version,
                  const std::wstring& publisher)
{
    const std::wstring path = folder + L"\\" + program.file;
    const std::wstring name = program.file;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    check(size > 0, name + L": version information", L"(error " + std::to_wstring(GetLastError()) + L")");
    // Without a size there is no block to query, so this program counts one failure and its other
    // checks are skipped.
    if (size == 0)
        return;
    std::vector<char> info(size);
    check(GetFileVersionInfoW(path.c_str(), 0, size, info.data()) != 0, name + L": read");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\" asks for the fixed block. The pointer received leads into info, which has to
    // stay alive and unresized while fixed is in use.
    check(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed,
          name + L": fixed information");
    if (fixed) {
        DWORD high = 0, low = 0;
        versionWords(version, high, low);
        check(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low,
              name + L": file version number");
        check(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low,
              name + L": product version number");
        check(fixed->dwFileType == VFT_APP, name + L": a program");
    }
    same(stringValue(info, L"ProductName"), L"Konfiguracja sprawdzarek", name + L": ProductName");
    same(stringValue(info, L"FileDescription"), program.description, name + L": FileDescription");
    same(stringValue(info, L"FileVersion"), version, name + L": FileVersion");
    same(stringValue(info, L"ProductVersion"), version, name + L": ProductVersion");
    same(stringValue(info, L"CompanyName"), publisher, name + L": CompanyName");
    same(stringValue(info, L"OriginalFilename"), program.file, name + L": OriginalFilename");
    std::printf("%s: %s %s, %s\n", narrow(name).c_str(), narrow(stringValue(info, L"ProductName")).c_str(),
                narrow(stringValue(info, L"FileVersion")).c_str(),
                narrow(stringValue(info, L"FileDescription")).c_str());

    // The icon Explorer and the shortcut show: the first icon group.
    HMODULE image =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // Loading as a data file maps the program without running any of its code, which is enough for
    // looking up resources.
    check(image != nullptr, name + L": loads as resources");
    if (image) {
        // Looks for the icon group with the numeric identifier 1. A group stored under a name or
        // another number does not satisfy this, and the picture itself is not decoded.
        check(FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON) != nullptr, name + L": icon");
        FreeLibrary(image);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // argc includes the program's own name, so 4 means exactly three arguments. Wrong usage exits
    // with 64, which keeps it apart from the 1 of failed checks.
    if (argc != 4) {
        std::printf("usage: check_version_info VERSION PUBLISHER FOLDER\n");
        return 64;
    }
    // The folder is the last argument on the command line but the first parameter of
    // checkProgram().
    for (const Program& program : kPrograms)
        checkProgram(argv[3], program, argv[1], argv[2]);
    std::printf("version-info: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
