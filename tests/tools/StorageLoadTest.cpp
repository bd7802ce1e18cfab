// The built resource database through the storage module: the image is
// found inside a larger host file, mounted, and sections load with the
// generic list loader.
#include "tests/tools/ImageReader.h"

#include "framework/Archive.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FileSystem.h"
#include "storage/LoadList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Stand-ins for the gas model's unit and the text string: the stored
// fields without the behaviour.
class UnitStandIn : public framework::NamedObject {
public:
    UnitStandIn() { SetClassId(16805); }
    // The base reads or writes the named part first, then the decimals follow, as in the stored
    // record. Swapping the two would shift every field after the class id.
    void Serialize(framework::Archive& archive) override {
        framework::NamedObject::Serialize(archive);
        if (archive.IsStoring())
            archive.WriteU16(decimals);
        else
            decimals = archive.ReadU16();
    }
    // The start value differs from all decimals expected below, so a field that was never read
    // shows up.
    uint16_t decimals = 0xFFFF;
};

// Text strings store nothing beyond the named part, so the inherited Serialize is enough.
class TextStandIn : public framework::NamedObject {
public:
    TextStandIn() { SetClassId(46168); }
};

class ResourceThroughStorage : public ::testing::Test {
protected:
    // The framework is started before the classes are registered, and both come before any load,
    // because the loader has to create members from their stored class ids.
    void SetUp() override {
        framework::InitObjectFramework(97);
        ASSERT_TRUE(
            framework::RegisterClass(16805, "EUnitDesc", &framework::MakeObject<UnitStandIn>));
        ASSERT_TRUE(
            framework::RegisterClass(46168, "ETextString", &framework::MakeObject<TextStandIn>));
        // Must be a writable array: mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/n480res-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The image sits between other bytes, as it does behind the program.
        const ImageReader img = ImageReader::FromFile(N480_RESOURCE_IMAGE);
        ASSERT_EQ(img.bytes.size(), 49152u);
        // The stream closes when SetUp returns, so the file is complete before a test calls Mount.
        std::ofstream out(dir_ / "program", std::ios::binary);
        // 20000 bytes in front put the image at offset 20000, which the first test checks; the
        // bytes behind show that the image need not reach the end of the file.
        const std::string before(20000, '\x84'), after(3000, '\xEB');
        out << before;
        out.write(reinterpret_cast<const char*>(img.bytes.data()),
                  static_cast<std::streamsize>(img.bytes.size()));
        out << after;
    }

    void TearDown() override {
        // The file system must let go of the device before reset destroys it. device_ is null if
        // the test never reached Mount.
        if (device_) fs_.RemoveDevice(device_.get());
        device_.reset();
        framework::ShutdownObjectFramework();
        fs::remove_all(dir_);
    }

    // Read-only, searched for its device header.
    int Mount() {
        device_ = std::make_unique<storage::EPC_DOSFileStorageDevice>(
            "RESOURCE", 49856, 20, framework::EString((dir_ / "program").string().c_str()), 0x8000,
            board_,
            storage::EPC_DOSFileStorageDevice::kReadOnly |
                storage::EPC_DOSFileStorageDevice::kSearchImage,
            0, 0, 128);
        const int status = device_->Mount();
        // Only a mounted device is entered, so after a failure the sections cannot be reached
        // through fs_.
        if (status == 0) fs_.AddDevice(device_.get());
        return status;
    }

    fs::path dir_;
    framework::AMXSemaphore board_{"pcsm", framework::AMXSemaphore::kResource};
    storage::FileSystem fs_;
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> device_;
};

TEST_F(ResourceThroughStorage, GasUnitsLoadWithTheirDecimals) {
    ASSERT_EQ(Mount(), 0);
    EXPECT_EQ(device_->ImageOffset(), 20000u);
    framework::NamedObjectList units;
    // The path is the device name, a slash and the section name as the image's directory has it.
    ASSERT_TRUE(storage::LoadList(units, fs_, "RESOURCE/Gas Units", 3));
    EXPECT_EQ(units.Count(), 12);
    const struct {
        const char* name;
        uint16_t code;
        uint16_t decimals;
    } expected[] = {{"FRAC", 299, 4}, {"PCT", 204, 3}, {"PPB", 200, 0}, {"NGM", 205, 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // The cast gives null unless the object was made by the factory registered for class
        // 16805.
        auto* byName = dynamic_cast<UnitStandIn*>(units.FindByName(e.name));
        ASSERT_NE(byName, nullptr);
        // Name and code must lead to the same object, not merely to equal ones.
        EXPECT_EQ(units.FindById(e.code), byName);
        EXPECT_EQ(byName->decimals, e.decimals);
    }
}

TEST_F(ResourceThroughStorage, TextStringsLoadByIdAndAMissingSectionLoadsNothing) {
    ASSERT_EQ(Mount(), 0);
    framework::NamedObjectList texts;
    ASSERT_TRUE(storage::LoadList(texts, fs_, "RESOURCE/Text Strings", 2));
    EXPECT_EQ(texts.Count(), 356);
    ASSERT_NE(texts.FindById(10108), nullptr);
    EXPECT_EQ(texts.FindById(10108)->PrimaryName().Str(), "EDIT");
    ASSERT_NE(texts.FindById(34392), nullptr);
    EXPECT_EQ(texts.FindById(34392)->PrimaryName().Length(), 92);

    // A fresh list, so the count of 0 shows that the failed load added nothing.
    framework::NamedObjectList none;
    EXPECT_FALSE(storage::LoadList(none, fs_, "RESOURCE/No Such Section", 0));
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
