// The Windows system layer against a real registry: scripts/check-windows
// writes the keys below into a fresh Wine prefix, then runs this program there.
// Plain C++: Qt is not to be had for the Windows tool chain on the build machine.
#include "platform/WindowsSystemSettings.h"

#include <winsock2.h>

#include <cstdio>
#include <string>

namespace {

// Shared by all the test functions below; main() reads both once they have finished.
int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what, const std::string& detail = {})
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL: %s %s\n", what.c_str(), detail.c_str());
}

// Makes raw bytes printable. Registry data may hold null bytes, and the %s in check() would cut
// the text at the first one. The loop variable is unsigned so that bytes above 127 do not turn
// negative and are escaped with their real value.
std::string shown(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes)
        text += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
    return '"' + text + '"';
}

void same(const std::string& actual, const std::string& expected, const std::string& what)
{
    check(actual == expected, what, "gave " + shown(actual) + ", expected " + shown(expected));
}

// Adds two results to the tally: that the read did not fail, with its error text as the detail,
// and that the data match. The data are compared even after a failed read, so one fault can count
// twice.
void reads(const platform::RegistryRead& read, const std::string& expected, const std::string& what)
{
    check(!read.failed, what + " reads", read.error);
    same(read.data, expected, what);
}

// Pins the exact wording of the error as well as the failure, so changing a message in the
// settings layer means changing it here.
void fails(const platform::RegistryRead& read, const std::string& error, const std::string& what)
{
    check(read.failed, what + " fails");
    same(read.error, error, what + " error text");
}

const std::string kInterfaces = platform::kNtInterfacesKey;
const std::string kNetTrans = platform::kNetTransKey;

void version(platform::SystemSettings& system)
{
    const platform::PlatformVersion v = system.version();
    std::printf("version: platform %lu, %lu.%lu\n", v.platformId, v.major, v.minor);
    check(v.platformId == platform::kPlatformNt, "an NT platform");
    check(v.major >= 5, "a version of 5.0 or later");
}

void ntInterfaces(platform::SystemSettings& system)
{
    const auto table = system.openKey(kInterfaces); // the path ends with a backslash
    check(table != nullptr, "the interfaces key opens");
    // The adapter keys below lie under this one, so without it the rest of the function is skipped
    // after a single failure.
    if (!table)
        return;
    const std::vector<std::string> names = table->subkeyNames();
    // Only these three names are required; their order and any further subkeys do not matter.
    for (const char* name : {"{CC000001}", "{CC000002}", "{CC000003}"}) {
        bool listed = false;
        for (const std::string& n : names)
            listed = listed || n == name;
        check(listed, std::string(name) + " is listed");
    }

    const auto first = system.openKey(kInterfaces + "{CC000001}");
    check(first != nullptr, "{CC000001} opens");
    if (first) {
        const platform::RegistryValue ip = first->value("IPAddress");
        check(ip.type == static_cast<unsigned long>(platform::RegistryType::MultiString), "a multi-string");
        // The length is given because the text contains nulls, where a plain conversion would
        // stop: 8 + 1 bytes for the first address and 8 + 2 for the second make 19. The literal is
        // split after the first \0 because "\010" would be read as a single octal escape.
        reads(platform::readRawValue(*first, "IPAddress"),
              std::string("10.1.2.3\0"
                          "10.9.9.9\0\0",
                          19),
              "multi-string IPAddress as raw data");
        // One entry of 11 characters, its null and the null that closes the list: 13 bytes.
        reads(platform::readRawValue(*first, "SubnetMask"), std::string("255.255.0.0\0\0", 13),
              "multi-string SubnetMask as raw data");
        // A missing value is not an error for the raw reader; it reads as empty data.
        reads(platform::readRawValue(*first, "Absent"), "", "a missing value as raw data");
    }

    const auto second = system.openKey(kInterfaces + "{CC000002}");
    check(second != nullptr, "{CC000002} opens");
    if (second) {
        // The raw reader refuses plain strings and numbers with a type error naming the value. The
        // text reader accepts the same IPAddress a few lines below.
        fails(platform::readRawValue(*second, "IPAddress"),
              "Nieprawidłowy typ danych wartości 'IPAddress' w rejestrze", "a string value as raw data");
        fails(platform::readRawValue(*second, "SubnetMask"),
              "Nieprawidłowy typ danych wartości 'SubnetMask' w rejestrze", "a number value as raw data");
        reads(platform::readTextValue(*second, "IPAddress"), "10.1.2.4", "a string value as text");
    }

    const auto third = system.openKey(kInterfaces + "{CC000003}");
    check(third != nullptr, "{CC000003} opens");
    if (third) {
        // The two values of this key sit on either side of the limit: 256 bytes must be refused
        // and 255 must come back whole.
        fails(platform::readRawValue(*third, "IPAddress"),
              "Wartość 'IPAddress' w rejestrze jest dłuższa niż 255 bajtów", "256 bytes of raw data");
        reads(platform::readRawValue(*third, "SubnetMask"), std::string(255, '\x31'),
              "255 bytes of raw data");
    }
}

void windows95Keys(platform::SystemSettings& system)
{
    const auto first = system.openKey(kNetTrans + "0000");
    check(first != nullptr, "NetTrans 0000 opens");
    if (first) {
        reads(platform::readTextValue(*first, "IPAddress"), "10.0.0.5", "a string value");
        reads(platform::readTextValue(*first, "IPMask"), "255.0.0.0", "an expandable string value");
        reads(platform::readTextValue(*first, "Empty"), "", "an empty string value");
        reads(platform::readTextValue(*first, "Absent"), "", "a missing value as text");
        // readTextValue() gives "" for an empty value and a missing one alike, so the status is
        // what tells them apart.
        check(first->value("Absent").status == platform::RegistryValue::Status::Missing, "a missing value");
    }
    const auto second = system.openKey(kNetTrans + "0001");
    check(second != nullptr, "NetTrans 0001 opens");
    if (second) {
        // The reverse of the raw reader's rule: a multi-string is refused when text is asked for.
        fails(platform::readTextValue(*second, "IPAddress"),
              "Nieprawidłowy typ danych wartości 'IPAddress' w rejestrze", "a multi-string value as text");
        reads(platform::readTextValue(*second, "IPMask"), "", "raw data of size 0 as text");
    }
    // A missing key is reported by a null result, which is why the other functions test the
    // pointer before using it.
    check(system.openKey(kNetTrans + "0002") == nullptr, "a missing key does not open");
}

void hostLookUp(platform::SystemSettings& system)
{
    const auto localhost = system.hostAddress("localhost");
    same(localhost.value_or("(none)"), "127.0.0.1", "localhost");
    // An empty name asks for this computer's own address. It differs between machines, so it is
    // printed and only its form is checked.
    const auto own = system.hostAddress("");
    std::printf("this computer: %s\n", own.value_or("(none)").c_str());
    // own is tested first because the address may be absent. inet_addr returns INADDR_NONE for
    // text that is not a dotted address.
    check(own && inet_addr(own->c_str()) != INADDR_NONE, "this computer has a dotted address");
    // The .invalid domain is reserved and never resolves, so the result does not depend on the
    // network.
    check(!system.hostAddress("no-such-host.invalid"), "an unknown name gives no address");
}

} // namespace

int main()
{
    platform::WindowsSystemSettings system;
    version(system);
    ntInterfaces(system);
    windows95Keys(system);
    hostLookUp(system);
    std::printf("windows: %d passed, %d failed\n", passed, failed);
    // A run that passed nothing also counts as a failure.
    return failed == 0 && passed > 0 ? 0 : 1;
}
