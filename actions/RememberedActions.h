// RememberedActions: the front panel's last accepted actions (a generation,
// a gas-phase titration, a manual setting and a sequence run), which its
// editors start from, and their record "CONFIG/N480 CHST-%04x".
#pragma once

#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/RootObjectList.h"
#include "storage/Forward.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace actions {

class RememberedActions {
public:
    static constexpr uint16_t kRecordVersion = 1;
    static constexpr int kCount = 4;
    static constexpr int kMaxNameLength = 64;

    // 0 PPB of ZERO and 0 PPB NO with 0 PPB O3, both at the default flow; a
    // manual setting of zero air with no flows; the sequence "0".
    RememberedActions();
    ~RememberedActions();
    RememberedActions(const RememberedActions&) = delete;
    RememberedActions& operator=(const RememberedActions&) = delete;

    // Copies of the remembered actions.
    std::unique_ptr<GenAction> Generation() const;
    std::unique_ptr<GptAction> Titration() const;
    std::unique_ptr<ManualAction> Manual() const;
    std::unique_ptr<ExecSeqAction> SequenceRun() const;
    // Takes the accepted edit's values (a GPTZ or GPTPS edit sets the
    // remembered titration).
    void Remember(const GenAction& action);
    void Remember(const GptAction& action);
    void Remember(const ManualAction& action);
    void Remember(const ExecSeqAction& action);

    // The record's number: the list's class checksum XOR 1, XOR the gas
    // list's ID checksum.
    uint16_t RecordKey(uint16_t gasIdChecksum) const;
    // The list image in storing form.
    void StoreTo(framework::Archive& archive);
    // Reads a list image in place. The image must hold exactly these four
    // actions in this order, each readable and within its ranges (known
    // gases and units, finite flows and values); otherwise nothing changes
    // and the result is false.
    bool LoadFrom(framework::Archive& archive);

    // The record on `fs`; Load keeps the defaults when the record is
    // missing, damaged or fails the checks.
    void OpenRecord(storage::FileSystem& fs, uint16_t gasIdChecksum);
    bool Store();
    bool Load();

private:
    template <typename T> std::unique_ptr<T> CopyOf(int slot) const;
    void Replace(int slot, BasicAction* action);

    mutable std::mutex mutex_;
    framework::RootObjectList list_;
    std::unique_ptr<storage::ConfigRecord> record_;
};

// Whether a loaded action holds values the instrument can run and show.
bool PlausibleRemembered(const BasicAction& action);

// Where the front panel's remembered actions are installed (null before the
// boot made them and once their owner has let them go).
framework::ModuleSlot<RememberedActions>& RememberedSlot();
RememberedActions* Remembered();

// Boot: the remembered actions with their record on `fs` (keyed by the
// gas list as it stands), loaded at once, kept by `owner`; without `fs`
// the defaults stay in memory only. Resetting the owner deletes them.
RememberedActions& InitRememberedActions(framework::ModuleOwner<RememberedActions>& owner,
                                         storage::FileSystem* fs);

} // namespace actions
