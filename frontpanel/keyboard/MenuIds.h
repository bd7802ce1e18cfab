// MenuIds: the IDs of the keyboard menus and of every menu item, assigned
// here once. The menu source (resources/keyboard_menus.txt) names them by
// these constants, which the resource builder resolves through
// FindMenuSymbol, and the modules attach their actions and hooks by the
// same constants. The IDs of the menus and of the items PASS, VARS, MNT and
// the primary CFG are the instrument's own; the other item IDs are this
// table's (0xF001 upward). Item IDs are unique across all menus.
#pragma once

#include <cstdint>
#include <string_view>

// clang-format off
#define N480_KEYBOARD_MENUS(X) \
    X(kMenuPrimarySetup, 4304) /* "PRIMARY SETUP MENU" */ \
    X(kMenuSourceGas, 17735) /* "SOURCE GAS CONFIG" */ \
    X(kMenuCylinderGas, 29207) /* "CYLINDER GAS CONFIG" */ \
    X(kMenuO3Gas, 11426) /* "O3 GAS CONFIG" */ \
    X(kMenuO3Photometer, 17938) /* "O3 PHOTOMETER CONFIG" */ \
    X(kMenuSequenceConfig, 6793) /* "SEQUENCE CONFIGURATION" */ \
    X(kMenuClock, 41998) /* "TIME-OF-DAY CLOCK" */ \
    X(kMenuSecondarySetup, 19448) /* "SECONDARY SETUP MENU" */ \
    X(kMenuCommunications, 15884) /* "COMMUNICATIONS MENU" */ \
    X(kMenuFlow, 26556) /* "FLOW MENU" */ \
    X(kMenuMemory, 19056) /* "MEMORY CONFIGURATION" */ \
    X(kMenuO3GenCal, 49753) /* "O3 GEN CALIBRATION" */ \
    X(kMenuPhotometerBenchCal, 28607) /* "O3 PHOTOMETER BENCH CAL" */ \
    X(kMenuGenerate, 31063) /* "GENERATE" */ \
    X(kMenuConfirmation, 41500) /* "CONFIRMATION MENU" */ \
    X(kMenuSelectOutput, 43233) /* "SELECT OUTPUT" */ \
    X(kMenuProgressMode, 60461) /* "PROGRESS MODE" */ \
    X(kMenuAinFrequency, 29791) /* "AIN A/C FREQUENCY" */ \
    X(kMenuAinRange, 55563) /* "AIN RANGE" */ \
    X(kMenuOutputRange, 15263) /* "OUTPUT RANGE" */ \
    X(kMenuMaintenance, 58731) /* "MAINTENANCE MODE" */ \
    X(kMenuO3GenMode, 8991) /* "O3 GEN MODE" */ \
    X(kMenuBenchCal, 55739) /* "BENCH CAL" */ \
    X(kMenuInternetProperties, 28076) /* "INTERNET PROPERTIES" */ \
    X(kMenuCommPortProperties, 25237) /* "COMM. PORT PROPERTIES" */ \
    X(kMenuAnalogIOProperties, 20757) /* "ANALOG I/O PROPERTIES" */ \
    X(kMenuAnalogOutputProperties, 18842) /* "ANALOG OUTPUT PROPERTIES" */ \
    X(kMenuMfcConfiguration, 21054) /* "MFC CONFIGURATION" */ \
    X(kMenuMfcProperties, 42890) /* "MFC PROPERTIES" */ \
    X(kMenuGenCalPointProperties, 16331) /* "GEN CAL POINT PROPERTIES" */ \
    X(kMenuSequenceProperties, 19757) /* "SEQUENCE PROPERTIES" */ \
    X(kMenuStepSuppressionProperties, 7791) /* "STEP SUPPRESSION PROPERTIES" */

#define N480_KEYBOARD_MENU_ITEMS(X) \
    X(kItemPrimarySetupGas, 61441) /* "GAS" in "PRIMARY SETUP MENU" */ \
    X(kItemPrimarySetupSeq, 61442) /* "SEQ" in "PRIMARY SETUP MENU" */ \
    X(kItemPrimarySetupCfg, 6040) /* "CFG" in "PRIMARY SETUP MENU" */ \
    X(kItemPrimarySetupClk, 61443) /* "CLK" in "PRIMARY SETUP MENU" */ \
    X(kItemPrimarySetupPass, 42189) /* "PASS" in "PRIMARY SETUP MENU" */ \
    X(kItemPrimarySetupMore, 61444) /* "MORE" in "PRIMARY SETUP MENU" */ \
    X(kItemSourceGasCyl, 61445) /* "CYL" in "SOURCE GAS CONFIG" */ \
    X(kItemSourceGasPerm, 61446) /* "PERM" in "SOURCE GAS CONFIG" */ \
    X(kItemSourceGasO3, 61447) /* "O3" in "SOURCE GAS CONFIG" */ \
    X(kItemSourceGasUser, 61448) /* "USER" in "SOURCE GAS CONFIG" */ \
    X(kItemCylinderGasPrt1, 61449) /* "PRT1" in "CYLINDER GAS CONFIG" */ \
    X(kItemCylinderGasPrt2, 61450) /* "PRT2" in "CYLINDER GAS CONFIG" */ \
    X(kItemCylinderGasPrt3, 61451) /* "PRT3" in "CYLINDER GAS CONFIG" */ \
    X(kItemCylinderGasPrt4, 61452) /* "PRT4" in "CYLINDER GAS CONFIG" */ \
    X(kItemO3GasMode, 61453) /* "MODE" in "O3 GAS CONFIG" */ \
    X(kItemO3GasAdj, 61454) /* "ADJ" in "O3 GAS CONFIG" */ \
    X(kItemO3GasPhot, 61455) /* "PHOT" in "O3 GAS CONFIG" */ \
    X(kItemO3PhotometerBcal, 61456) /* "BCAL" in "O3 PHOTOMETER CONFIG" */ \
    X(kItemO3PhotometerDark, 61457) /* "DARK" in "O3 PHOTOMETER CONFIG" */ \
    X(kItemSequenceConfigEdit, 61458) /* "EDIT" in "SEQUENCE CONFIGURATION" */ \
    X(kItemSequenceConfigPrnt, 61459) /* "PRNT" in "SEQUENCE CONFIGURATION" */ \
    X(kItemClockTime, 61460) /* "TIME" in "TIME-OF-DAY CLOCK" */ \
    X(kItemClockDate, 61461) /* "DATE" in "TIME-OF-DAY CLOCK" */ \
    X(kItemSecondarySetupComm, 61462) /* "COMM" in "SECONDARY SETUP MENU" */ \
    X(kItemSecondarySetupFlow, 61463) /* "FLOW" in "SECONDARY SETUP MENU" */ \
    X(kItemSecondarySetupVars, 54601) /* "VARS" in "SECONDARY SETUP MENU" */ \
    X(kItemSecondarySetupDiag, 61464) /* "DIAG" in "SECONDARY SETUP MENU" */ \
    X(kItemSecondarySetupMnt, 38352) /* "MNT" in "SECONDARY SETUP MENU" */ \
    X(kItemCommunicationsId, 61465) /* "ID" in "COMMUNICATIONS MENU" */ \
    X(kItemCommunicationsInet, 61466) /* "INET" in "COMMUNICATIONS MENU" */ \
    X(kItemCommunicationsCom1, 61467) /* "COM1" in "COMMUNICATIONS MENU" */ \
    X(kItemCommunicationsCom2, 61468) /* "COM2" in "COMMUNICATIONS MENU" */ \
    X(kItemFlowTarg, 61469) /* "TARG" in "FLOW MENU" */ \
    X(kItemFlowStat, 61470) /* "STAT" in "FLOW MENU" */ \
    X(kItemMemoryData, 61471) /* "DATA" in "MEMORY CONFIGURATION" */ \
    X(kItemMemoryCfg, 61472) /* "CFG" in "MEMORY CONFIGURATION" */ \
    X(kItemMemoryDataAndConfig, 61473) /* "D+C" in "MEMORY CONFIGURATION" */ \
    X(kItemMemoryEras, 61474) /* "ERAS" in "MEMORY CONFIGURATION" */ \
    X(kItemMemorySave, 61475) /* "SAVE" in "MEMORY CONFIGURATION" */ \
    X(kItemO3GenCalCal, 61476) /* "CAL" in "O3 GEN CALIBRATION" */ \
    X(kItemO3GenCalPnts, 61477) /* "PNTS" in "O3 GEN CALIBRATION" */ \
    X(kItemPhotometerBenchCalEdit, 61478) /* "EDIT" in "O3 PHOTOMETER BENCH CAL" */ \
    X(kItemPhotometerBenchCalCal, 61479) /* "CAL" in "O3 PHOTOMETER BENCH CAL" */ \
    X(kItemGenerateAuto, 61480) /* "AUTO" (200) in "GENERATE" */ \
    X(kItemGenerateMan, 61481) /* "MAN" (201) in "GENERATE" */ \
    X(kItemGeneratePurg, 61482) /* "PURG" (202) in "GENERATE" */ \
    X(kItemGenerateGptz, 61483) /* "GPTZ" (48410) in "GENERATE" */ \
    X(kItemGenerateGpt, 61484) /* "GPT" (203) in "GENERATE" */ \
    X(kItemGenerateGptps, 61485) /* "GPTPS" (204) in "GENERATE" */ \
    X(kItemConfirmationYes, 61486) /* "YES" (100) in "CONFIRMATION MENU" */ \
    X(kItemConfirmationNo, 61487) /* "NO" (101) in "CONFIRMATION MENU" */ \
    X(kItemConfirmationCanc, 61488) /* "CANC" (102) in "CONFIRMATION MENU" */ \
    X(kItemSelectOutputA, 61489) /* "A" (200) in "SELECT OUTPUT" */ \
    X(kItemSelectOutputB, 61490) /* "B" (201) in "SELECT OUTPUT" */ \
    X(kItemProgressModeStep, 61491) /* "STEP" (100) in "PROGRESS MODE" */ \
    X(kItemProgressModePct, 61492) /* "PCT" (101) in "PROGRESS MODE" */ \
    X(kItemProgressModeElap, 61493) /* "ELAP" (102) in "PROGRESS MODE" */ \
    X(kItemProgressModeRem, 61494) /* "REM" (103) in "PROGRESS MODE" */ \
    X(kItemAinFrequency50Hz, 61495) /* "50HZ" (0) in "AIN A/C FREQUENCY" */ \
    X(kItemAinFrequency60Hz, 61496) /* "60HZ" (128) in "AIN A/C FREQUENCY" */ \
    X(kItemAinRangeFiveVolt, 61497) /* "5V" (80) in "AIN RANGE" */ \
    X(kItemAinRangeTenVolt, 61498) /* "10V" (48) in "AIN RANGE" */ \
    X(kItemAinRangePlusMinus5V, 61499) /* "+/-5V" (32) in "AIN RANGE" */ \
    X(kItemOutputRangeTenthVolt, 61500) /* "0.1V" (500) in "OUTPUT RANGE" */ \
    X(kItemOutputRangeOneVolt, 61501) /* "1V" (501) in "OUTPUT RANGE" */ \
    X(kItemOutputRangeFiveVolt, 61502) /* "5V" (502) in "OUTPUT RANGE" */ \
    X(kItemOutputRangeTenVolt, 61503) /* "10V" (503) in "OUTPUT RANGE" */ \
    X(kItemOutputRangeCurr, 61504) /* "CURR" (504) in "OUTPUT RANGE" */ \
    X(kItemMaintenanceOn, 61505) /* "ON" (4775) in "MAINTENANCE MODE" */ \
    X(kItemMaintenanceOff, 61506) /* "OFF" (6020) in "MAINTENANCE MODE" */ \
    X(kItemO3GenModeOff, 61507) /* "OFF" (500) in "O3 GEN MODE" */ \
    X(kItemO3GenModeCnst, 61508) /* "CNST" (501) in "O3 GEN MODE" */ \
    X(kItemO3GenModeRef, 61509) /* "REF" (502) in "O3 GEN MODE" */ \
    X(kItemO3GenModeBnch, 61510) /* "BNCH" (503) in "O3 GEN MODE" */ \
    X(kItemBenchCalZero, 61511) /* "ZERO" (42812) in "BENCH CAL" */ \
    X(kItemBenchCalSpan, 61512) /* "SPAN" (47044) in "BENCH CAL" */ \
    X(kItemBenchCalXzro, 61513) /* "XZRO" (15884) in "BENCH CAL" */ \
    X(kItemBenchCalXspn, 61514) /* "XSPN" (18970) in "BENCH CAL" */ \
    X(kItemInternetPropertiesDhcp, 61515) /* "DHCP:%T" */ \
    X(kItemInternetPropertiesInstIp, 61516) /* "INST IP:%S" */ \
    X(kItemInternetPropertiesGateway, 61517) /* "GATEWAY IP:%S" */ \
    X(kItemInternetPropertiesSubnetMask, 61518) /* "SUBNET MASK:%S" */ \
    X(kItemInternetPropertiesTcpPort1, 61519) /* "TCP PORT 1:%u" */ \
    X(kItemInternetPropertiesTcpPort2, 61520) /* "TCP PORT 2:%u" */ \
    X(kItemInternetPropertiesHostname, 61521) /* "HOSTNAME:%S" */ \
    X(kItemInternetPropertiesOnline, 61522) /* "ONLINE:%T" */ \
    X(kItemInternetPropertiesInitialize, 61523) /* "INITIALIZE INET" */ \
    X(kItemCommPortPropertiesMode, 61524) /* "%S MODE:%ld" */ \
    X(kItemCommPortPropertiesBaudRate, 61525) /* "%S BAUD RATE:%S" */ \
    X(kItemCommPortPropertiesModemInit, 61526) /* "%S MODEM INIT:%S" */ \
    X(kItemCommPortPropertiesInitializeModem, 61527) /* "%S: INITIALIZE MODEM" */ \
    X(kItemCommPortPropertiesTestPort, 61528) /* "%S: TEST PORT" */ \
    X(kItemAnalogIOPropertiesAoutsCalibrated, 61529) /* "AOUTS CALIBRATED:%S" */ \
    X(kItemAnalogIOPropertiesAoutCalLimits, 61530) /* "AOUT CAL LIM:%0.1f%%,%0.1f%%" */ \
    X(kItemAnalogIOPropertiesAinCalibrated, 61531) /* "AIN CALIBRATED:%S" */ \
    X(kItemAnalogIOPropertiesAinRange, 61532) /* "AIN RANGE:%S" */ \
    X(kItemAnalogIOPropertiesAinCalLimits, 61533) /* "AIN CAL LIM:%0.1f%%,%0.1f%%" */ \
    X(kItemAnalogIOPropertiesAinFrequency, 61534) /* "AIN A/C FREQUENCY:%S" */ \
    X(kItemAnalogOutputPropertiesRange, 61535) /* "%S RANGE:%S" */ \
    X(kItemAnalogOutputPropertiesOverRange, 61536) /* "%S OVERRANGE:%T" */ \
    X(kItemAnalogOutputPropertiesRecorderOffset, 61537) /* "%S REC OFS:%0.0f mV" */ \
    X(kItemAnalogOutputPropertiesAutoCal, 61538) /* "%S AUTO CAL.:%T" */ \
    X(kItemAnalogOutputPropertiesCalibrated, 61539) /* "%S CALIBRATED:%T" */ \
    X(kItemMfcConfigurationAutoCalEnable, 61540) /* "AUTO-CAL ENABLE:%T" */ \
    X(kItemMfcConfigurationAutoCalPeriod, 61541) /* "AUTO-CAL PERIOD:%0.0f MIN" */ \
    X(kItemMfcConfigurationAutoCalDwell, 61542) /* "AUTO-CAL DWELL:%d SEC" */ \
    X(kItemMfcConfigurationAutoCalLimit, 61543) /* "AUTO-CAL LIMIT:%0.0f %%" */ \
    X(kItemMfcConfigurationCalibrateNow, 61544) /* "CALIBRATE NOW" */ \
    X(kItemMfcPropertiesFlowRange, 61545) /* "%S FLOW RANGE:%0.*f LPM" */ \
    X(kItemMfcPropertiesFlowCorrection, 61546) /* "%S FLOW CORRECTION:%T" */ \
    X(kItemMfcPropertiesSlope, 61547) /* "%S SLOPE:%0.3f" */ \
    X(kItemMfcPropertiesOffset, 61548) /* "%S OFFSET:%0.3f LPM" */ \
    X(kItemMfcPropertiesSensorOffset, 61549) /* "%S SENSOR OFFSET:%0.1f MV" */ \
    X(kItemMfcPropertiesPrecision, 61550) /* "%S PRECISION:%d" */ \
    X(kItemMfcPropertiesTable, 61551) /* "%S TABLE" */ \
    X(kItemGenCalPointPropertiesDrive, 61552) /* "CAL. POINT DRIVE:%0.0f MV" */ \
    X(kItemGenCalPointPropertiesDuration, 61553) /* "CAL. POINT DURATION:%0.1f MIN" */ \
    X(kItemGenCalPointPropertiesEnabled, 61554) /* "CAL. POINT ENABLED:%T" */ \
    X(kItemSequencePropertiesName, 61555) /* "NAME:%S" */ \
    X(kItemSequencePropertiesRepeatCount, 61556) /* "REPEAT COUNT:%d" */ \
    X(kItemSequencePropertiesCcInput, 61557) /* "CC INPUT:%S" */ \
    X(kItemSequencePropertiesCcOutput, 61558) /* "CC OUTPUT:%S" */ \
    X(kItemSequencePropertiesTimerEnable, 61559) /* "TIMER ENABLE:%T" */ \
    X(kItemSequencePropertiesTimerStart, 61560) /* "TIMER START:%S %S" */ \
    X(kItemSequencePropertiesTimerDelta, 61561) /* "TIMER DELTA:%03d:%02d:%02d" */ \
    X(kItemSequencePropertiesSteps, 61562) /* "STEPS:%d" */ \
    X(kItemSequencePropertiesProgressMode, 61563) /* "PROGRESS MODE:%S" */ \
    X(kItemStepSuppressionPropertiesStepSuppression, 61564) /* "STEP SUPPRESSION:%T" */ \
    X(kItemStepSuppressionPropertiesStepThreshold, 61565) /* "STEP THRESHOLD:%0.3f%%" */ \
    X(kItemStepSuppressionPropertiesWarningPercent, 61566) /* "WARNING PERCENT:%0.0f%%" */ \
    X(kItemStepSuppressionPropertiesWarningSamples, 61567) /* "WARNING SAMPLES:%d" */ \
    X(kItemStepSuppressionPropertiesPowerOffPercent, 61568) /* "POWER OFF PERCENT:%0.0f%%" */ \
    X(kItemStepSuppressionPropertiesReferenceReadings, 61569) /* "REFERENCE READINGS:%d" */ \
    X(kItemStepSuppressionPropertiesStepChanges, 61570) /* "STEP CHANGES:%d (%0.4f%%)" */ \
    X(kItemStepSuppressionPropertiesResetStatistics, 61571) /* "RESET STATISTICS" */ \
    X(kItemStepSuppressionPropertiesPowerCycleLamp, 61572) /* "POWER CYCLE LAMP" */
// clang-format on

namespace frontpanel {

namespace keyboard::menuid {

#define N480_MENU_CONSTANT(name, id) constexpr uint16_t name = id;
N480_KEYBOARD_MENUS(N480_MENU_CONSTANT)
N480_KEYBOARD_MENU_ITEMS(N480_MENU_CONSTANT)
#undef N480_MENU_CONSTANT

struct Symbol {
    std::string_view name;
    uint16_t id;
};

#define N480_MENU_SYMBOL(name, id) Symbol{#name, id},
inline constexpr Symbol kMenuSymbols[] = {N480_KEYBOARD_MENUS(N480_MENU_SYMBOL)};
inline constexpr Symbol kItemSymbols[] = {N480_KEYBOARD_MENU_ITEMS(N480_MENU_SYMBOL)};
#undef N480_MENU_SYMBOL

// The ID a constant's name stands for; false for an unknown name.
constexpr bool FindMenuSymbol(std::string_view name, uint16_t& id) {
    for (const Symbol& s : kMenuSymbols)
        if (s.name == name) return id = s.id, true;
    for (const Symbol& s : kItemSymbols)
        if (s.name == name) return id = s.id, true;
    return false;
}

} // namespace keyboard::menuid

} // namespace frontpanel
