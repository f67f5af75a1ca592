/*
 * Defines every shared text as an inline constexpr char array in the analytics namespace, so each
 * has one definition across all translation units and sizeof gives its length plus one. A rule's
 * setting names join a rule name with a dotted suffix: kRuleSmoker plus kSuffixEnable gives
 * "Smoker.enable". Event type ids fall under two prefixes; the advanced collection passes the
 * advanced one to collectionRule. Each of the three advanced builders takes a rule name, an event
 * type id, a report switch, a figure colour and a topic from here.
 */
#pragma once

// The library's shared vocabulary: rule names, event type ids, setting names, figure keys,
// camera CGI keys, camera topics and metadata XML names.
//
// The values are what the host and the cameras already use, so they are kept byte for byte,
// misspellings included ("temperatueDiff", "Illegimate", "alarmshould", "twehour", "IsOutsize").
// They are constexpr character arrays: fixed at compile time, so texts that other files build
// from them during static initialisation never see them unbuilt, and usable as C strings.

namespace nx::vms_server_plugins::analytics {

// ---------------------------------------------------------------------------------------------
// Rule names: prefixes of setting names and of event captions.

inline constexpr char kRuleFall[] = "Fall";
// Rule names are capitalised camel case with no dots, so a suffix can be appended directly.
inline constexpr char kRuleFight[] = "Fight";
inline constexpr char kRuleIntrusion[] = "Intrusion";
inline constexpr char kRulePerimeter[] = "Perimeter";
/** Event caption prefix of the area people limit rule; its setting prefix is kRuleQueLen. */
inline constexpr char kRuleAreaPeopleDetect[] = "Area People Detect";
// Its event type id and report switch spell it differently, "intelligent.quelen" and
// "event.queLen.enable", so the case must be kept per constant.
inline constexpr char kRuleQueLen[] = "QueLen";
inline constexpr char kRuleRunning[] = "Running";
inline constexpr char kRuleDoubleLineCrossing[] = "DoubleLineCrossing";
inline constexpr char kRuleEnterArea[] = "EnterArea";
// The fire spot builder's prefix; its event type id, report switch and topic come from the
// FireSpot constants further down.
inline constexpr char kRuleFireSpot[] = "FireSpot";
inline constexpr char kRuleLeaveArea[] = "LeaveArea";
inline constexpr char kRuleLineCrossing[] = "LineCrossing";
inline constexpr char kRuleMultiLoitering[] = "MultiLoitering";
inline constexpr char kRuleNoParking[] = "NoParking";
inline constexpr char kRulePeopleCount[] = "PeopleCount";
inline constexpr char kRuleRetrograde[] = "Retrograde";
inline constexpr char kRuleSmartMotion[] = "SmartMotion";
// The word order differs from the event type id "advancedIntelligent.flameSmoke". The smoke and
// flame builder takes its prefix from here and its eventTypeId from kEventTypeFlameSmoke, so
// neither can be derived from the other.
inline constexpr char kRuleSmokeFlame[] = "SmokeFlame";
// The smoker builder's prefix.
inline constexpr char kRuleSmoker[] = "Smoker";

// ---------------------------------------------------------------------------------------------
// Event type ids.

inline constexpr char kEventTypeDoubleLineCrossing[] = "intelligent.doubleLineCrossing";
// Every id here starts with kEventTypeIntelligentPrefix, followed by a camel-case name; only
// "quelen" is all lower case.
inline constexpr char kEventTypeEnterArea[] = "intelligent.enterArea";
inline constexpr char kEventTypeFall[] = "intelligent.fall";
inline constexpr char kEventTypeFight[] = "intelligent.fight";
inline constexpr char kEventTypeIntrusion[] = "intelligent.intrusion";
inline constexpr char kEventTypeLeaveArea[] = "intelligent.leaveArea";
inline constexpr char kEventTypeLineCrossing[] = "intelligent.lineCrossing";
inline constexpr char kEventTypeMultiLoitering[] = "intelligent.multiLoitering";
inline constexpr char kEventTypeNoParking[] = "intelligent.noParking";
inline constexpr char kEventTypePeopleCount[] = "intelligent.peopleCount";
inline constexpr char kEventTypePerimeter[] = "intelligent.perimeter";
// Lower-case "quelen", while the rule name is "QueLen" and the report switch uses "queLen".
inline constexpr char kEventTypeQueLen[] = "intelligent.quelen";
inline constexpr char kEventTypeRetrograde[] = "intelligent.retrograde";
inline constexpr char kEventTypeRunning[] = "intelligent.running";
inline constexpr char kEventTypeSmartMotion[] = "intelligent.smartMotion";

// The three advanced ids share kEventTypeAdvancedIntelligentPrefix. engine.cpp lists the same
// three texts literally for its manifest, so a change here must be repeated there.
inline constexpr char kEventTypeFireSpot[] = "advancedIntelligent.fireSpot";
inline constexpr char kEventTypeFlameSmoke[] = "advancedIntelligent.flameSmoke";
inline constexpr char kEventTypeSmoker[] = "advancedIntelligent.smoker";

// 12 characters, so sizeof is 13; each intelligent.* id above begins with it.
inline constexpr char kEventTypeIntelligentPrefix[] = "intelligent.";
// 20 characters, so sizeof is 21. advancedIntelligentRule passes it to collectionRule for all
// three advanced rules.
inline constexpr char kEventTypeAdvancedIntelligentPrefix[] = "advancedIntelligent.";

// Action event type ids for the white and the red-blue light; they belong to neither the
// intelligent.* nor the advancedIntelligent.* group.
inline constexpr char kEventTypeWhiteAction[] = "event.white.action";
inline constexpr char kEventTypeRedBlueAction[] = "event.redblue.action";

// ---------------------------------------------------------------------------------------------
// Event caption suffixes.

inline constexpr char kEventStateStarted[] = ":STARTED";
// ":STARTED" and ":FINISHED" are 8 and 9 characters, so sizeof gives 9 and 10.
inline constexpr char kEventStateFinished[] = ":FINISHED";

// ---------------------------------------------------------------------------------------------
// Whole device-agent setting names.

// Report switches of the rules.
inline constexpr char kSettingReportDoubleLineCrossing[] = "event.doubleLineCrossing.enable";
// Every report switch is event.<name>.enable with a lower-case first letter, unlike the rule
// names: "EnterArea" against "event.enterArea.enable".
inline constexpr char kSettingReportEnterArea[] = "event.enterArea.enable";
inline constexpr char kSettingReportFall[] = "event.fall.enable";
inline constexpr char kSettingReportFight[] = "event.fight.enable";
// The fire spot descriptor's reportSwitch. It is a whole setting name, separate from the
// "FireSpot.enable" name that kSuffixEnable would form.
inline constexpr char kSettingReportFireSpot[] = "event.fireSpot.enable";
inline constexpr char kSettingReportIntrusion[] = "event.intrusion.enable";
inline constexpr char kSettingReportLeaveArea[] = "event.leaveArea.enable";
inline constexpr char kSettingReportLineCrossing[] = "event.lineCrossing.enable";
inline constexpr char kSettingReportMultiLoitering[] = "event.multiLoitering.enable";
inline constexpr char kSettingReportNoParking[] = "event.noParking.enable";
inline constexpr char kSettingReportPeopleCount[] = "event.peopleCount.enable";
inline constexpr char kSettingReportPerimeter[] = "event.perimeter.enable";
inline constexpr char kSettingReportQueLen[] = "event.queLen.enable";
inline constexpr char kSettingReportRetrograde[] = "event.retrograde.enable";
inline constexpr char kSettingReportRunning[] = "event.running.enable";
inline constexpr char kSettingReportSmartMotion[] = "event.smartMotion.enable";
// Keeps the rule's order, smokeFlame, while the event type id uses flameSmoke.
inline constexpr char kSettingReportSmokeFlame[] = "event.smokeFlame.enable";
inline constexpr char kSettingReportSmoker[] = "event.smoker.enable";

// Object and licence-plate switches.
inline constexpr char kSettingAiPersonEnable[] = "ai.person.enable";
// Whole names, not built from a rule name; they start with "ai." or "lpr." instead of "event.".
inline constexpr char kSettingAiFaceEnable[] = "ai.face.enable";
inline constexpr char kSettingAiVehicleEnable[] = "ai.vehicle.enable";
inline constexpr char kSettingLprAttributesEnable[] = "lpr.attributes.enable";

// Thermal alarm switches.
inline constexpr char kSettingThermalTemperatureDiff[] = "thermal.temperatueDiff";
// The constant names spell temperature correctly while two of the values do not, so a text search
// for a stored setting must use the value's spelling.
inline constexpr char kSettingThermalThresholdAlarm[] = "thermal.thresholdAlarm";
inline constexpr char kSettingThermalSectionAlarm[] = "thermal.sectionAlarm";
inline constexpr char kSettingThermalTemperatureRise[] = "thermal.temperatueRise";

// Light buttons.
inline constexpr char kSettingWhiteStart[] = "event.white.start";
// Two lights, each with a start and a stop name, make four settings in all.
inline constexpr char kSettingWhiteStop[] = "event.white.stop";
inline constexpr char kSettingRedBlueStart[] = "event.redblue.start";
inline constexpr char kSettingRedBlueStop[] = "event.redblue.stop";

// ---------------------------------------------------------------------------------------------
// Suffixes that make a rule's setting names (rule name + suffix).

inline constexpr char kSuffixEnable[] = ".enable";
// Every suffix begins with a dot, so rule plus suffix needs no separator: kRuleFall plus
// kSuffixAlarmInterval gives "Fall.alarmInterval".
inline constexpr char kSuffixAlarmInterval[] = ".alarmInterval";
inline constexpr char kSuffixSensitivity[] = ".sensitivity";
inline constexpr char kSuffixLimitType[] = ".limitType";
// The options add one more dotted part to kSuffixLimitType: "QueLen" plus ".limitType.person"
// gives "QueLen.limitType.person".
inline constexpr char kSuffixLimitTypeClose[] = ".limitType.close";
inline constexpr char kSuffixLimitTypePersonCar[] = ".limitType.personcar";
inline constexpr char kSuffixLimitTypePerson[] = ".limitType.person";
inline constexpr char kSuffixLimitTypeCar[] = ".limitType.car";
inline constexpr char kSuffixOutputChannel[] = ".outputChannel";
// Two numbered channels sit beside the plain one. The camera keys kParamAlarmOut and
// kParamAlarmOut2 likewise come in a plain and a numbered form.
inline constexpr char kSuffixOutputChannel1[] = ".outputChannel1";
inline constexpr char kSuffixOutputChannel2[] = ".outputChannel2";
inline constexpr char kSuffixAudibleAlarm[] = ".audibleAlarm";
inline constexpr char kSuffixFlashlightAlarm[] = ".flashlightAlarm";
inline constexpr char kSuffixAlarmRecord[] = ".alarmRecord";
// ".SMTP" and ".FTPLoad" keep their upper-case letters; setting names are matched as written.
inline constexpr char kSuffixSmtp[] = ".SMTP";
inline constexpr char kSuffixFtpLoad[] = ".FTPLoad";
inline constexpr char kSuffixSnapshot[] = ".snapshot";
// One suffix per figure shape, polygon, line and box, beside the generic ".figure" below.
inline constexpr char kSuffixPolygon[] = ".polygon";
inline constexpr char kSuffixLine[] = ".line";
inline constexpr char kSuffixBox[] = ".box";
inline constexpr char kSuffixFigure[] = ".figure";
inline constexpr char kSuffixAreaType[] = ".areaType";
// Extends kSuffixAreaType by ".line", in the same way as the limitType options.
inline constexpr char kSuffixAreaTypeLine[] = ".areaType.line";
// The constant is named for a threshold, as is the camera key kParamAlarmThreshold, but the host
// setting suffix keeps "alarmshould".
inline constexpr char kSuffixAlarmThreshold[] = ".alarmshould";
inline constexpr char kSuffixOsdEnable[] = ".osdEnable";
inline constexpr char kSuffixOverPeopleAlarm[] = ".overpeoplealarm";
// The interval choices below share ".interval." but not this ".countclear." part.
inline constexpr char kSuffixCountClearInterval[] = ".countclear.interval";
inline constexpr char kSuffixIntervalTenMin[] = ".interval.tenmin";
inline constexpr char kSuffixIntervalHalfHour[] = ".interval.halfhour";
inline constexpr char kSuffixIntervalOneHour[] = ".interval.onehour";
// Five choices in all under ".interval.": tenmin, halfhour, onehour, twehour and oneday.
inline constexpr char kSuffixIntervalTwelveHours[] = ".interval.twehour";
inline constexpr char kSuffixIntervalOneDay[] = ".interval.oneday";
inline constexpr char kSuffixCountCorrectionValue[] = ".countCorrectionValue";
// A pair with kSuffixCountCorrectionValue; the camera has its own CorrectionEnable and
// CorrectionValue keys.
inline constexpr char kSuffixSetCorrectionValue[] = ".setCorrectionValue";
inline constexpr char kSuffixLimitNumbers[] = ".limitNumbers";
// Lower-case "limit" here, against "limitNumbers" in kSuffixLimitNumbers.
inline constexpr char kSuffixMinLimitNumber[] = ".minlimitNumber";
inline constexpr char kSuffixMaxLimitNumber[] = ".maxlimitNumber";
// The last suffix. New suffixes must also start with a dot to join a rule name correctly.
inline constexpr char kSuffixShortestTime[] = ".shortestTime";

// ---------------------------------------------------------------------------------------------
// Keys of figure setting values, and the values of a line's "direction".

inline constexpr char kFigureKeyFigure[] = "figure";
// Keys inside a figure setting's value. They have no leading dot, unlike the suffixes that name
// the setting itself.
inline constexpr char kFigureKeyPoints[] = "points";
inline constexpr char kFigureKeyColor[] = "color";
inline constexpr char kFigureKeyLabel[] = "label";
inline constexpr char kFigureKeyShowOnCamera[] = "showOnCamera";
inline constexpr char kFigureKeyDirection[] = "direction";
// The three values of a line's direction, stored under kFigureKeyDirection.
inline constexpr char kFigureDirectionAbsent[] = "absent";
inline constexpr char kFigureDirectionLeft[] = "left";
inline constexpr char kFigureDirectionRight[] = "right";

// ---------------------------------------------------------------------------------------------
// Figure colours.

inline constexpr char kFigureColorIndigo[] = "#536dfe";
// Each colour is a "#rrggbb" text. The advanced builders use pink, light green and deep purple,
// one each.
inline constexpr char kFigureColorPurple[] = "#e040fb";
inline constexpr char kFigureColorPink[] = "#ff4081";
inline constexpr char kFigureColorDeepPurple[] = "#7c4dff";
inline constexpr char kFigureColorLightGreen[] = "#b2ff59";

// ---------------------------------------------------------------------------------------------
// Camera CGI parameter keys of requests and replies.

// Region, point and schedule lists.
inline constexpr char kParamAreaParamAction[] = "areaParamAction";
// Each list here has a Count, a Begin, an End and a next_…URL key: regions, points and week days
// alike. The motion detection areas below have the same shape.
inline constexpr char kParamRegionCount[] = "regionCount";
inline constexpr char kParamRegionBegin[] = "regionBegin";
inline constexpr char kParamPointCount[] = "pointCount";
inline constexpr char kParamPointBegin[] = "pointBegin";
// The two coordinates of one point inside a point list.
inline constexpr char kParamPointX[] = "pointX";
inline constexpr char kParamPointY[] = "pointY";
inline constexpr char kParamNextPointUrl[] = "next_pointURL";
inline constexpr char kParamPointEnd[] = "pointEnd";
inline constexpr char kParamNextRegionUrl[] = "next_regionURL";
inline constexpr char kParamRegionEnd[] = "regionEnd";
inline constexpr char kParamWeekDayCount[] = "weekDayCount";
inline constexpr char kParamWeekDayBegin[] = "weekDayBegin";
inline constexpr char kParamWeekDay[] = "weekDay";
// One schedule slot's bounds inside a week-day list.
inline constexpr char kParamStartTime[] = "startTime";
inline constexpr char kParamEndTime[] = "endTime";
inline constexpr char kParamNextWeekDayUrl[] = "next_weekDayURL";
inline constexpr char kParamWeekDayEnd[] = "weekDayEnd";

// Lines.
inline constexpr char kParamLineCrossStartX[] = "lineCrossStartX";
// A second line adds "2" to each of the four keys, in the same way that triggerDirection2 extends
// triggerDirection.
inline constexpr char kParamLineCrossStartY[] = "lineCrossStartY";
inline constexpr char kParamLineCrossEndX[] = "lineCrossEndX";
inline constexpr char kParamLineCrossEndY[] = "lineCrossEndY";
inline constexpr char kParamLineCrossStartX2[] = "lineCrossStartX2";
inline constexpr char kParamLineCrossStartY2[] = "lineCrossStartY2";
inline constexpr char kParamLineCrossEndX2[] = "lineCrossEndX2";
inline constexpr char kParamLineCrossEndY2[] = "lineCrossEndY2";

// Detection boxes.
inline constexpr char kParamMotionDetectionAction[] = "motionDetectionAction";
// Area keys follow the list shape above: Count, Begin, next_…URL and End.
inline constexpr char kParamMotionDetectionAreaCount[] = "motionDetectionAreaCount";
inline constexpr char kParamMotionDetectionAreaBegin[] = "motionDetectionAreaBegin";
inline constexpr char kParamNextMotionDetectionAreaUrl[] = "next_motionDetectionAreaURL";
inline constexpr char kParamMotionDetectionAreaEnd[] = "motionDetectionAreaEnd";
// A detection box is its top corner plus width and height, not two corners like the metadata
// BoundingBox.
inline constexpr char kParamTopX[] = "topX";
inline constexpr char kParamTopY[] = "topY";
inline constexpr char kParamWidth[] = "width";
inline constexpr char kParamHeight[] = "height";

// Rule parameters, alarm actions and limits.
inline constexpr char kParamEnableFlag[] = "enableFlag";
// The camera calls the enable switch enableFlag, while alarmInterval and sensitivity match the
// host suffixes minus their dot.
inline constexpr char kParamAlarmInterval[] = "alarmInterval";
inline constexpr char kParamSensitivity[] = "sensitivity";
inline constexpr char kParamTargetTypeEnable[] = "targetTypeEnable";
inline constexpr char kParamTargetType[] = "targetType";
inline constexpr char kParamForbiddenTypeEnable[] = "forbiddenTypeEnable";
inline constexpr char kParamAlarmOut[] = "alarmOut";
inline constexpr char kParamAlarmOut2[] = "alarmOut2";
// The alarm action keys mostly use lower-case camel case, but SMTP, FTP and LED stay in capitals.
inline constexpr char kParamAlarmRecord[] = "alarmRecord";
inline constexpr char kParamAlarmSmtp[] = "alarmSMTP";
inline constexpr char kParamAlarmFtp[] = "alarmFTP";
inline constexpr char kParamAlarmSound[] = "alarmSound";
inline constexpr char kParamAlarmLed[] = "alarmLED";
inline constexpr char kParamAlarmSnap[] = "alarmSnap";
inline constexpr char kParamAlarmOutCount[] = "alarmOutCount";
inline constexpr char kParamMaxRegionNum[] = "maxRegionNum";
inline constexpr char kParamDraw[] = "draw";
// From here several keys start with a capital (RegionType, AlarmEnable, AlarmThreshold, OSDEnable,
// ClearStatisticsInterval, CorrectionEnable, CorrectionValue); keep the case as written.
inline constexpr char kParamRegionType[] = "RegionType";
inline constexpr char kParamIsBidirection[] = "isBidirection";
inline constexpr char kParamTriggerDirection[] = "triggerDirection";
inline constexpr char kParamTriggerDirection2[] = "triggerDirection2";
inline constexpr char kParamAlarmEnable[] = "AlarmEnable";
inline constexpr char kParamAlarmThreshold[] = "AlarmThreshold";
// The camera's "OSDEnable", against the host suffix ".osdEnable".
inline constexpr char kParamOsdEnable[] = "OSDEnable";
// The camera's key for what the host calls ".countclear.interval".
inline constexpr char kParamClearStatisticsInterval[] = "ClearStatisticsInterval";
inline constexpr char kParamCorrectionEnable[] = "CorrectionEnable";
inline constexpr char kParamCorrectionValue[] = "CorrectionValue";
inline constexpr char kParamMinLeftTime[] = "minLeftTime";
inline constexpr char kParamMinLoiterTime[] = "minLoiterTime";
// Bounds come in Min and Max pairs: minTime, minimum and maximum each have two keys, six in all.
inline constexpr char kParamMinTimeMin[] = "minTimeMin";
inline constexpr char kParamMinTimeMax[] = "minTimeMax";
inline constexpr char kParamMinimumMin[] = "minimumMin";
inline constexpr char kParamMinimumMax[] = "minimumMax";
inline constexpr char kParamMaximumMin[] = "maximumMin";
inline constexpr char kParamMaximumMax[] = "maximumMax";
// The camera's pair, against the host suffixes ".minlimitNumber" and ".maxlimitNumber".
inline constexpr char kParamMinNum[] = "minNum";
inline constexpr char kParamMaxNum[] = "maxNum";

// ---------------------------------------------------------------------------------------------
// Camera event topics (named by the rule or plug-in that reads them).

inline constexpr char kTopicIntrusion[] = "tns1:RuleEngine/FieldDetector/ObjectsInside";
// Every topic is "tns1:RuleEngine/" followed by a detector name and an event name.
inline constexpr char kTopicEnterArea[] = "tns1:RuleEngine/EnterArea/ObjectsInside";
inline constexpr char kTopicLeaveArea[] = "tns1:RuleEngine/LeaveArea/ObjectsOutside";
inline constexpr char kTopicPerimeter[] = "tns1:RuleEngine/PeriFieldDetector/ObjectsAccess";
// Matched as the camera sends it, so the spelling must stay.
inline constexpr char kTopicNoParking[] = "tns1:RuleEngine/NoParkingDetector/Illegimate";
inline constexpr char kTopicQueLen[] = "tns1:RuleEngine/CountOverLimit/OverLimit";
inline constexpr char kTopicLineCrossing[] = "tns1:RuleEngine/LineDetector/Crossed";
inline constexpr char kTopicDoubleLineCrossing[] = "tns1:RuleEngine/DoubleLineDetector/Crossed";
inline constexpr char kTopicPeopleCount[] = "tns1:RuleEngine/CountAggregation/Counter";
// The retrograde topic names DeclarativeMotionDetector, not a detector named after the rule.
inline constexpr char kTopicRetrograde[] = "tns1:RuleEngine/DeclarativeMotionDetector/MotionMatched";
inline constexpr char kTopicFall[] = "tns1:RuleEngine/FallingDetector/Falling";
inline constexpr char kTopicFight[] = "tns1:RuleEngine/FightingDetector/Fighting";
inline constexpr char kTopicRunning[] = "tns1:RuleEngine/RunningDetector/Running";
inline constexpr char kTopicMultiLoitering[] = "tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering";
inline constexpr char kTopicSmartMotion[] = "tns1:RuleEngine/SmartMotionDetector/Motion";
// The advanced builders set their topic from these three. The last parts, IsSmallFire, IsFireSmoke
// and IsSmoking, differ from the rule names FireSpot, SmokeFlame and Smoker.
inline constexpr char kTopicFireSpot[] = "tns1:RuleEngine/SmallFireDetector/IsSmallFire";
inline constexpr char kTopicSmokeFlame[] = "tns1:RuleEngine/FireSmokeDetector/IsFireSmoke";
inline constexpr char kTopicSmoker[] = "tns1:RuleEngine/SmokingDetector/IsSmoking";
// The object and plate topics. The advanced device agent sets dropObjectAndPlateTopics to false in
// its texts.
inline constexpr char kTopicObjectDetection[] = "tns1:RuleEngine/ObjectDetection/Object";
inline constexpr char kTopicLicensePlate[] = "tns1:RuleEngine/Recognition/LicensePlate";

// ---------------------------------------------------------------------------------------------
// Element, attribute and item names of the metadata XML.

inline constexpr char kXmlMetadataStream[] = "MetadataStream";
// Element names of the metadata XML; they are capitalised, as the XML writes them.
inline constexpr char kXmlEvent[] = "Event";
inline constexpr char kXmlNotificationMessage[] = "NotificationMessage";
inline constexpr char kXmlTopic[] = "Topic";
inline constexpr char kXmlMessage[] = "Message";
// advancedIntelligentRule clears checkPropertyOperation, so the advanced rules do not compare this
// element.
inline constexpr char kXmlPropertyOperation[] = "PropertyOperation";
inline constexpr char kXmlChanged[] = "Changed";
inline constexpr char kXmlSource[] = "Source";
inline constexpr char kXmlData[] = "Data";
inline constexpr char kXmlKey[] = "Key";
// Two kinds of item: a simple one and an element one.
inline constexpr char kXmlSimpleItem[] = "SimpleItem";
inline constexpr char kXmlElementItem[] = "ElementItem";
inline constexpr char kXmlName[] = "Name";
inline constexpr char kXmlValue[] = "Value";
inline constexpr char kXmlVideoSource[] = "VideoSource";
inline constexpr char kXmlVideoSourceConfigurationToken[] = "VideoSourceConfigurationToken";
inline constexpr char kXmlObjectId[] = "ObjectId";
inline constexpr char kXmlClassTypes[] = "ClassTypes";
// The only state item of each of the three advanced builders.
inline constexpr char kXmlState[] = "State";
inline constexpr char kXmlCount[] = "Count";
inline constexpr char kXmlTimeStamp[] = "TimeStamp";
inline constexpr char kXmlSince[] = "Since";
inline constexpr char kXmlIsInside[] = "IsInside";
inline constexpr char kXmlIsObjectsAccess[] = "IsObjectsAccess";
// Upper-case S here, while kXmlIsInside has a lower-case s.
inline constexpr char kXmlIsOutSide[] = "IsOutSide";
/** The camera spells the leave-area state item both ways. */
inline constexpr char kXmlIsOutsize[] = "IsOutsize";
// One state item each for the over-limit, falling, fighting and running rules, all starting with
// "Is".
inline constexpr char kXmlIsOverLimit[] = "IsOverLimit";
inline constexpr char kXmlIsFalling[] = "IsFalling";
inline constexpr char kXmlIsFighting[] = "IsFighting";
inline constexpr char kXmlIsRunning[] = "IsRunning";
inline constexpr char kXmlVideoAnalytics[] = "VideoAnalytics";
// Frame and Object elements, inside the video analytics part of the stream.
inline constexpr char kXmlFrame[] = "Frame";
inline constexpr char kXmlObject[] = "Object";
inline constexpr char kXmlObjectTree[] = "ObjectTree";
inline constexpr char kXmlDelete[] = "Delete";
inline constexpr char kXmlAppearance[] = "Appearance";
inline constexpr char kXmlShape[] = "Shape";
inline constexpr char kXmlBoundingBox[] = "BoundingBox";
// BoundingBox edges are lower-case left, top, right and bottom, unlike the element names around
// them. These are two corners, not the CGI's topX, topY, width and height.
inline constexpr char kXmlLeft[] = "left";
inline constexpr char kXmlTop[] = "top";
inline constexpr char kXmlRight[] = "right";
inline constexpr char kXmlBottom[] = "bottom";
inline constexpr char kXmlClass[] = "Class";
inline constexpr char kXmlType[] = "Type";
// Element names of an object's class and its image.
inline constexpr char kXmlLikelihood[] = "Likelihood";
inline constexpr char kXmlImage[] = "Image";
inline constexpr char kXmlLabel[] = "Label";
// The last XML name.
inline constexpr char kXmlRectangle[] = "Rectangle";

// ---------------------------------------------------------------------------------------------
// Object class texts of the camera.

inline constexpr char kClassHuman[] = "Human";
// Two texts each for a person and a face.
inline constexpr char kClassHumanFace[] = "HumanFace";
inline constexpr char kClassFace[] = "Face";
inline constexpr char kClassPerson[] = "Person";
inline constexpr char kClassVehicle[] = "Vehicle";
// Four vehicle kinds beside the generic Vehicle, for five vehicle texts in all.
inline constexpr char kClassCar[] = "Car";
inline constexpr char kClassBus[] = "Bus";
inline constexpr char kClassTruck[] = "Truck";
inline constexpr char kClassMotorcycle[] = "Motorcycle";
// The same text ends kTopicLicensePlate.
inline constexpr char kClassLicensePlate[] = "LicensePlate";

// ---------------------------------------------------------------------------------------------
// Licence-plate and vehicle item names; also the attribute names handed to the host.

inline constexpr char kAttrLicensePlateInfo[] = "LicensePlateInfo";
// Plate items; PlateNumber is an attribute name handed to the host as written.
inline constexpr char kAttrLicensePlateLabel[] = "LicensePlateLabel";
inline constexpr char kAttrPlateNumber[] = "PlateNumber";
inline constexpr char kAttrVehicleInfo[] = "VehicleInfo";
inline constexpr char kAttrVehicleBrand[] = "VehicleBrand";
// The short Brand and Color names exist beside VehicleBrand and VehicleColor.
inline constexpr char kAttrBrand[] = "Brand";
inline constexpr char kAttrVehicleColor[] = "VehicleColor";
inline constexpr char kAttrColor[] = "Color";
inline constexpr char kAttrColorCluster[] = "ColorCluster";
// The colour cluster and name items that sit beside Color.
inline constexpr char kAttrColorName[] = "ColorName";
inline constexpr char kAttrVehicleType[] = "VehicleType";
// The last vehicle item, next to VehicleType.
inline constexpr char kAttrVehicleOrientation[] = "VehicleOrientation";

} // namespace nx::vms_server_plugins::analytics
