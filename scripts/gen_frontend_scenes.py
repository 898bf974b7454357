#!/usr/bin/env python3
"""Writes the five front-end scenes (splash, mainmenu, garage, levelselection, loading) into
assets/scenes/. The layout is on a 1280x720 canvas; positions are top-left corners in canvas
units. Run it after changing the layout and commit its output with it:

    python3 scripts/gen_frontend_scenes.py
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

# Colours of the front end.
INK = "#f4f1e8"
DIM = "#b9c2cf"
NIGHT = "#101826"
PANEL = "#1c2940e8"
ACCENT = "#f2a93b"
GO = "#3fb56b"
WARN = "#d9534f"
STEEL = "#3a4a63"

# The click sound clip (assets/sounds/click.json).
CLICK = os.environ.get("QV_CLICK_SOUND", "click")


class Scene:
    def __init__(self):
        self.objects = []
        self.ids = set()

    def add(self, oid, name=None, parent=None, active=True, components=(), tag=None,
            position=None, rotation=None, scale=None):
        assert oid not in self.ids, oid
        self.ids.add(oid)
        o = {"id": oid, "name": name or oid}
        if tag:
            o["tag"] = tag
        if not active:
            o["active"] = False
        if parent:
            o["parent"] = parent
        if position is not None:
            o["position"] = position
        if rotation is not None:
            o["rotation"] = rotation
        if scale is not None:
            o["scale"] = scale
        o["components"] = [c for c in components if c]
        self.objects.append(o)
        return oid

    def write(self, name):
        path = os.path.join(SCENES, name + ".json")
        with open(path, "w") as f:
            json.dump({"objects": self.objects}, f, indent=1)
            f.write("\n")
        return path


def comp(type_, **fields):
    return {"type": type_, "fields": fields}


def rect(x, y, w, h):
    """A rectangle placed by its top-left corner inside its parent's rectangle."""
    return comp("RectTransform", anchorMin=[0, 0], anchorMax=[0, 0], pivot=[0, 0],
                anchoredPosition=[x, y], sizeDelta=[w, h])


def fill():
    return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                anchoredPosition=[0, 0], sizeDelta=[0, 0])


def image(color, radius=0, raycast=True):
    return comp("Image", color=color, cornerRadius=radius, raycastTarget=raycast)


def text(s, size=28, color=INK, align="middleCenter", wrap=True):
    return comp("Text", text=s, fontSize=size, color=color, alignment=align, wrap=wrap)


def call(target, method):
    return {"target": target, "method": method}


def canvas(sc, oid, sort=0):
    return sc.add(oid, components=[comp("Canvas", referenceResolution=[1280, 720], match=0.5,
                                        sortOrder=sort)])


def label(sc, oid, parent, x, y, w, h, s, size=28, color=INK, align="middleCenter", active=True):
    return sc.add(oid, parent=parent, active=active,
                  components=[rect(x, y, w, h), text(s, size, color, align)])


def panel(sc, oid, parent, x, y, w, h, color=PANEL, active=True, radius=18):
    return sc.add(oid, parent=parent, active=active,
                  components=[rect(x, y, w, h), image(color, radius)])


def button(sc, oid, parent, x, y, w, h, caption, handlers, color=STEEL, size=28,
           interactable=True, active=True, ink=INK):
    """A button: an Image, the Button with its bindings, a click sound and a label child."""
    clicks = [call(t, m) for t, m in handlers]
    comps = [rect(x, y, w, h), image(color, 14),
             comp("Button", interactable=interactable, onClick=clicks)]
    comps.append(comp("clicksound", sound=CLICK) if CLICK else comp("clicksound"))
    sc.add(oid, parent=parent, active=active, components=comps)
    if caption:
        label(sc, oid + "Label", oid, 0, 0, w, h, caption, size, ink)
    return oid


def modal(sc, oid, parent, x, y, w, h, components=()):
    """A panel over the screen: a dimmed backdrop that takes every tap, and its box."""
    sc.add(oid, parent=parent, active=False,
           components=[fill(), image("#05080fc8", 0)] + list(components))
    return panel(sc, oid + "Box", oid, x, y, w, h, "#1c2940")


def camera(sc, oid="MainCamera", color=NIGHT, position=(0, 1.5, -6), rotation=(8, 0, 0),
           clear="color"):
    sc.add(oid, position=list(position), rotation=list(rotation),
           components=[comp("Camera", fieldOfView=50, clearFlags=clear, backgroundColor=color),
                       comp("AudioListener")])


def background(sc, oid, parent, color=NIGHT):
    return sc.add(oid, parent=parent, components=[fill(), image(color, 0, raycast=False)])


# --- splash ---------------------------------------------------------------------------------

def splash_scene():
    sc = Scene()
    camera(sc)
    canvas(sc, "SplashCanvas")
    background(sc, "Background", "SplashCanvas")
    panel(sc, "Stripe", "SplashCanvas", 0, 300, 1280, 8, ACCENT, radius=0)
    label(sc, "Title", "SplashCanvas", 140, 170, 1000, 120, "QUORVANE", 110, INK)
    label(sc, "Subtitle", "SplashCanvas", 140, 330, 1000, 60, "STUNT RACING", 40, ACCENT)
    label(sc, "Version", "SplashCanvas", 930, 650, 320, 44, "", 24, DIM, "middleRight")
    # Kept for the whole run from the first second: F9 screenshots work on every screen.
    sc.add("Environment", active=False, components=[comp("TakeScreenshot")])
    sc.add("Splash", components=[comp("splash", environment="@Environment",
                                      versiontxt="@Version#Text")])
    return sc


# --- main menu ------------------------------------------------------------------------------

def main_menu_scene():
    sc = Scene()
    camera(sc)
    canvas(sc, "MenuCanvas")
    background(sc, "Background", "MenuCanvas")
    sc.add("Particles", position=[0, 0, 4],
           components=[comp("ParticleSystem", rate=30, lifetime=3, startSpeed=1.5, spread=40,
                            startSize=0.15, endSize=0.02, startColor=ACCENT, endColor="#f2a93b00",
                            gravity=[0, 0.2, 0], playOnAwake=True, maxParticles=200, seed=7)])

    # Loading panel: the first 3.5 seconds.
    panel(sc, "LoadingPanel", "MenuCanvas", 0, 0, 1280, 720, NIGHT, radius=0)
    label(sc, "LoadingTitle", "LoadingPanel", 140, 250, 1000, 120, "QUORVANE", 96)
    label(sc, "LoadingText", "LoadingPanel", 140, 400, 1000, 60, "LOADING...", 36, DIM)

    # Menu panel.
    sc.add("MenuPanel", parent="MenuCanvas", active=False, components=[fill()])
    label(sc, "MenuTitle", "MenuPanel", 60, 40, 700, 90, "QUORVANE", 72, INK, "middleLeft")
    panel(sc, "ScoreBox", "MenuPanel", 900, 40, 320, 90)
    label(sc, "ScoreCaption", "ScoreBox", 20, 8, 280, 30, "TOTAL SCORE", 22, DIM)
    label(sc, "TotalScore", "ScoreBox", 20, 38, 280, 46, "0", 40, ACCENT)
    button(sc, "PlayButton", "MenuPanel", 465, 250, 350, 120, "PLAY",
           [("@Menu#mainmenu", "play")], GO, 56)
    button(sc, "RewardedButton", "MenuPanel", 465, 400, 350, 70, "WATCH VIDEO  +1000",
           [("@Menu#mainmenu", "WatchReWardedvideo")], ACCENT, 26, ink=NIGHT)
    row = [("SoundButton", "SOUND", "sound"), ("SettingsButton", "SETTINGS", "setting"),
           ("RateButton", "RATE US", "RateUs"), ("MoreButton", "MORE GAMES", "MoreGames"),
           ("PrivacyButton", "PRIVACY", "PrivacyPolicy")]
    for i, (oid, cap, method) in enumerate(row):
        button(sc, oid, "MenuPanel", 70 + i * 230, 560, 210, 70, cap, [("@Menu#mainmenu", method)],
               STEEL, 24)
    # The sound button's state marks, shown once the toggle has been used.
    label(sc, "SoundOf", "SoundButton", 150, 0, 60, 24, "ON", 18, GO, "upperRight")
    label(sc, "SoundOn", "SoundButton", 150, 0, 60, 24, "OFF", 18, WARN, "upperRight")
    button(sc, "ShareButton", "MenuPanel", 60, 150, 200, 60, "SHARE", [("@Share#Share", "shareText")],
           STEEL, 24)
    button(sc, "QuitButton", "MenuPanel", 1080, 650, 160, 50, "EXIT", [("@Menu#mainmenu", "Cross")],
           WARN, 24)

    # Settings panel.
    modal(sc, "SettingPanel", "MenuCanvas", 240, 40, 800, 640)
    label(sc, "SettingTitle", "SettingPanelBox", 0, 14, 800, 56, "SETTINGS", 44)
    sc.add("Settings", parent="SettingPanelBox",
           components=[rect(40, 78, 720, 9 * 46),
                       comp("settingspanel", volume="@VolumeValue#Text", music="@MusicValue#Text",
                            effects="@EffectsValue#Text", fullscreen="@FullscreenValue#Text",
                            resolution="@ResolutionValue#Text", vsync="@VsyncValue#Text",
                            quality="@QualityValue#Text", steering="@SteeringValue#Text",
                            ghost="@GhostValue#Text", note="@SettingNote#Text",
                            resetPanel="@ResetPanel")])
    settings_rows(sc)
    label(sc, "SettingNote", "SettingPanelBox", 40, 494, 720, 56, "", 18, DIM)
    settings = "@Settings#settingspanel"
    button(sc, "SettingReset", "SettingPanelBox", 50, 556, 220, 58, "RESET TO DEFAULTS",
           [(settings, "askReset")], STEEL, 22)
    button(sc, "SettingControls", "SettingPanelBox", 290, 556, 220, 58, "CONTROLS",
           [("@ControlsPanel#controlspanel", "open")], STEEL, 22)
    button(sc, "SettingClose", "SettingPanelBox", 530, 556, 220, 58, "CLOSE",
           [("@Menu#mainmenu", "CrossSetting")], STEEL, 24)
    # Resetting asks first, over the whole settings panel.
    sc.add("ResetPanel", parent="SettingPanel", active=False,
           components=[fill(), image("#05080fd8", 0)])
    panel(sc, "ResetPanelBox", "ResetPanel", 390, 250, 500, 220, "#24344f")
    label(sc, "ResetQuestion", "ResetPanelBox", 30, 24, 440, 90,
          "RESET EVERY SETTING TO ITS DEFAULT?", 26)
    button(sc, "ResetYes", "ResetPanelBox", 40, 136, 200, 60, "RESET", [(settings, "confirmReset")],
           WARN, 24)
    button(sc, "ResetNo", "ResetPanelBox", 260, 136, 200, 60, "KEEP", [(settings, "cancelReset")],
           GO, 24)
    controls_panel(sc)

    # Quit panel with the promotions carousel and the alternating promotion buttons.
    modal(sc, "QuitPanel", "MenuCanvas", 190, 60, 900, 600,
          [comp("ExitAds", Ad1="@Ad1", Ad2="@Ad2", Ad3="@Ad3")])
    label(sc, "QuitTitle", "QuitPanelBox", 0, 20, 900, 60, "LEAVE THE TRACK?", 40)
    promos = [("Ad1", "OFFROAD LEGENDS", "#6b8e23", "OpenPromoTitle1"),
              ("Ad2", "BIKE STUNTS", "#8b3a62", "OpenPromoTitle2"),
              ("Ad3", "MONSTER TRUCKS", "#2f6690", "OpenPromoTitle3")]
    for oid, title, colour, method in promos:
        button(sc, oid, "QuitPanelBox", 150, 100, 600, 250, title + "\nFROM THE MAKERS OF QUORVANE",
               [("@Promos#CustomAds", method)], colour, 30)
    sc.add("Promos", parent="QuitPanelBox",
           components=[rect(150, 370, 600, 80),
                       comp("CustomAds", btn1="@PromoButton1", btn2="@PromoButton2")])
    button(sc, "PromoButton1", "Promos", 0, 0, 600, 80, "TRY: CITY PARKING",
           [("@Promos#CustomAds", "OpenPromoTitle4")], "#5a5f8a", 26)
    button(sc, "PromoButton2", "Promos", 0, 0, 600, 80, "TRY: OFFROAD LEGENDS",
           [("@Promos#CustomAds", "OpenPromoTitle1")], "#6b8e23", 26)
    button(sc, "QuitYes", "QuitPanelBox", 170, 490, 260, 70, "QUIT", [("@Menu#mainmenu", "exit")],
           WARN, 30)
    button(sc, "QuitNo", "QuitPanelBox", 470, 490, 260, 70, "KEEP PLAYING",
           [("@Menu#mainmenu", "no")], GO, 28)

    # No-reward panel.
    modal(sc, "NoRewardPanel", "MenuCanvas", 340, 220, 600, 280)
    label(sc, "NoRewardText", "NoRewardPanelBox", 30, 30, 540, 130,
          "NO VIDEO RIGHT NOW.\nCHECK YOUR CONNECTION AND TRY AGAIN.", 28)
    button(sc, "NoRewardOk", "NoRewardPanelBox", 200, 190, 200, 60, "OK",
           [("@Menu#mainmenu", "OffNoRewardPanel")], STEEL, 28)

    sc.add("Share", components=[comp("Share")])
    sc.add("MenuTune", components=[comp("AudioSource", clip="menu_tune", loop=True, playOnAwake=True, music=True,
                                        volume=0.6)])
    sc.add("Analytics", components=[comp("GameAnalytics")])
    sc.add("Ads", components=[comp("Ads_Manager", enableTestMode=True)])
    sc.add("Menu", components=[comp("mainmenu", mainmenupanel="@MenuPanel",
                                    loadingpanel0="@LoadingPanel", settingPanel="@SettingPanel",
                                    quitpanel="@QuitPanel", Particles="@Particles",
                                    totalscore="@TotalScore#Text",
                                    scoreCaption="@ScoreCaption#Text", soundof="@SoundOf",
                                    soundon="@SoundOn", noRewardPanel="@NoRewardPanel")])
    # Notices over every panel: a page no browser could open, a share that went to the clipboard.
    sc.add("NoticeCanvas", components=[comp("Canvas", referenceResolution=[1280, 720], match=0.5,
                                            sortOrder=20),
                                       comp("NoticeBanner", panel="@NoticeBox",
                                            message="@NoticeText#Text")])
    sc.add("NoticeBox", parent="NoticeCanvas", active=False,
           components=[rect(240, 468, 800, 76), image("#0b1220f0", 14, raycast=False)])
    sc.add("NoticeText", parent="NoticeBox",
           components=[comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                            anchoredPosition=[0, 0], sizeDelta=[-24, -8]),
                       text("", 19)])
    return sc


def settings_rows(sc):
    """One row per setting: its name, a button that steps it back, its value, one that steps it on."""
    rows = [("Volume", "MASTER VOLUME", "volumeDown", "volumeUp"),
            ("Music", "MUSIC VOLUME", "musicDown", "musicUp"),
            ("Effects", "EFFECTS VOLUME", "effectsDown", "effectsUp"),
            ("Fullscreen", "FULLSCREEN", "toggleFullscreen", "toggleFullscreen"),
            ("Resolution", "RESOLUTION", "previousResolution", "nextResolution"),
            ("Vsync", "VSYNC", "toggleVsync", "toggleVsync"),
            ("Quality", "GRAPHICS QUALITY", "previousQuality", "nextQuality"),
            ("Steering", "STEERING", "previousSteering", "nextSteering"),
            ("Ghost", "GHOST OF THE BEST RUN", "toggleGhost", "toggleGhost")]
    for i, (oid, cap, down, up) in enumerate(rows):
        y = i * 46
        label(sc, oid + "Name", "Settings", 0, y, 300, 44, cap, 22, DIM, "middleLeft")
        button(sc, oid + "Down", "Settings", 330, y + 3, 56, 38, "<",
               [("@Settings#settingspanel", down)], STEEL, 24)
        label(sc, oid + "Value", "Settings", 394, y, 242, 44, "", 22, INK, "middleCenter")
        button(sc, oid + "Up", "Settings", 644, y + 3, 56, 38, ">",
               [("@Settings#settingspanel", up)], STEEL, 24)


def controls_panel(sc):
    """The controls screen: each action's keys, a marker for keys two actions share, CHANGE."""
    rows = [("Throttle", "THROTTLE", "rebindThrottle"), ("Brake", "BRAKE / REVERSE", "rebindBrake"),
            ("Left", "STEER LEFT", "rebindLeft"), ("Right", "STEER RIGHT", "rebindRight"),
            ("Handbrake", "HANDBRAKE", "rebindHandbrake"), ("Pause", "PAUSE", "rebindPause"),
            ("Reset", "RESET CAR", "rebindReset")]
    controls = "@ControlsPanel#controlspanel"
    sc.add("ControlsPanel", parent="MenuCanvas", active=False,
           components=[fill(), image("#05080fd8", 0),
                       comp("controlspanel", keyTexts=["@%sKeys#Text" % r[0] for r in rows],
                            conflictTexts=["@%sClash#Text" % r[0] for r in rows],
                            prompt="@ControlsPrompt#Text")])
    panel(sc, "ControlsPanelBox", "ControlsPanel", 190, 50, 900, 620, "#1c2940")
    label(sc, "ControlsTitle", "ControlsPanelBox", 0, 14, 900, 56, "CONTROLS", 44)
    for i, (oid, cap, method) in enumerate(rows):
        y = 84 + i * 58
        label(sc, oid + "Action", "ControlsPanelBox", 40, y, 270, 48, cap, 22, DIM, "middleLeft")
        label(sc, oid + "Keys", "ControlsPanelBox", 320, y, 260, 48, "", 24)
        label(sc, oid + "Clash", "ControlsPanelBox", 590, y, 160, 48, "", 16, WARN)
        button(sc, "Change" + oid, "ControlsPanelBox", 760, y + 5, 110, 38, "CHANGE",
               [(controls, method)], STEEL, 18)
    label(sc, "ControlsPrompt", "ControlsPanelBox", 40, 488, 820, 50, "", 18, ACCENT)
    button(sc, "ControlsDefaults", "ControlsPanelBox", 140, 546, 280, 58, "DEFAULT KEYS",
           [(controls, "defaultKeys")], STEEL, 22)
    button(sc, "ControlsClose", "ControlsPanelBox", 480, 546, 280, 58, "CLOSE",
           [(controls, "close")], STEEL, 24)


# --- garage ---------------------------------------------------------------------------------

# The six cars in vehicle order; their look and facts come from the game's car catalogue.
WHEEL_RADIUS = {"hatchback": 0.36, "muscle": 0.40, "buggy": 0.46, "pickup": 0.44, "sports": 0.37,
                "monster": 0.75}  # as the car catalogue has them
CAR_STYLES = ["hatchback", "muscle", "buggy", "pickup", "sports", "monster"]


def garage_scene():
    sc = Scene()
    camera(sc, position=[0, 3.6, -10.5], rotation=[16, 0, 0])
    sc.add("Sun", rotation=[50, 30, 0], components=[comp("Light", intensity=1.1)])
    sc.add("Turntable", position=[1.2, 0, 0],
           components=[comp("MeshFilter", shape="cylinder", size=[7, 0.2, 7], segments=48),
                       comp("MeshRenderer", color="#2a3447")])
    # Starts three-quarters on; then turns a tenth of a degree per frame.
    sc.add("Display", position=[1.2, 0.5, 0], rotation=[0, 215, 0],
           components=[comp("carrorate_garage")])
    # Car origins sit at the wheel centres: raise the bigger wheels so every tyre meets the table.
    for k, style in enumerate(CAR_STYLES):
        sc.add("car%d" % (k + 1), parent="Display", active=(k == 0),
               position=[0, round(WHEEL_RADIUS[style] - WHEEL_RADIUS["hatchback"], 2), 0],
               components=[comp("CarBody", style=style, applyHandling=False)])

    canvas(sc, "GarageCanvas")
    label(sc, "GarageTitle", "GarageCanvas", 40, 24, 500, 70, "GARAGE", 56, INK, "middleLeft")
    panel(sc, "ScoreBox", "GarageCanvas", 920, 24, 320, 80)
    label(sc, "ScoreCaption", "ScoreBox", 20, 6, 280, 28, "TOTAL SCORE", 20, DIM)
    label(sc, "TotalScore", "ScoreBox", 20, 34, 280, 40, "0", 36, ACCENT)
    for k in range(6):
        oid = "CarInfo%d" % (k + 1)
        sc.add(oid, parent="GarageCanvas",
               components=[rect(40, 130, 320, 290), image(PANEL, 18),
                           comp("carinfo", vehicle=k + 1, title="@%sName#Text" % oid,
                                blurb="@%sBlurb#Text" % oid, stats="@%sStats#Text" % oid)])
        label(sc, oid + "Name", oid, 20, 12, 280, 44, "", 32, ACCENT)
        label(sc, oid + "Blurb", oid, 20, 58, 280, 60, "", 18, DIM, "upperLeft")
        label(sc, oid + "Stats", oid, 20, 122, 280, 160, "", 18, INK, "upperLeft")
    button(sc, "LeftArrow", "GarageCanvas", 60, 560, 110, 110, "<",
           [("@Garage#garage", "onswitchcarbackfunction")], STEEL, 60)
    button(sc, "RightArrow", "GarageCanvas", 1110, 560, 110, 110, ">",
           [("@Garage#garage", "onswitchcarnextfunction")], STEEL, 60)
    button(sc, "NextButton", "GarageCanvas", 890, 440, 330, 90, "NEXT", [("@Garage#garage", "next")],
           GO, 44)
    button(sc, "BackButton", "GarageCanvas", 40, 440, 200, 70, "BACK", [("@Garage#garage", "back")],
           STEEL, 30)
    sc.add("Garage", components=[comp("garage", car1="@car1", car2="@car2", car3="@car3",
                                      car4="@car4", car5="@car5", car6="@car6",
                                      totalscore="@TotalScore#Text", next1="@NextButton#Button",
                                      carsinfo=["@CarInfo%d" % (k + 1) for k in range(6)])])
    return sc


# --- level selection ------------------------------------------------------------------------

def level_tile(sc, view, n, x, y):
    """A level's button: its number, the course's overview and name, the best time and medal
    (the leveltile component fills those in from the course data and the saved records)."""
    tile = button(sc, "Level%02d" % n, view, x, y, 180, 188, "",
                  [("@Select#levelselection", "level%02d" % n)], STEEL)
    sc.add(tile + "Picture", parent=tile,
           components=[rect(34, 6, 112, 112), comp("Image", color="#ffffff", raycastTarget=False)])
    label(sc, tile + "Label", tile, 6, 4, 44, 36, str(n), 30, INK, "middleLeft")
    label(sc, tile + "Name", tile, 4, 120, 172, 26, "", 17, INK)
    sc.add(tile + "Medal", parent=tile, active=False,
           components=[rect(14, 152, 24, 24), image("#ffffff", 12, False)])
    label(sc, tile + "Best", tile, 40, 148, 136, 32, "", 20, DIM, "middleLeft")
    sc.add(tile + "Info", parent=tile,
           components=[comp("leveltile", level=n, picture="@%sPicture#Image" % tile,
                            courseName="@%sName#Text" % tile, bestTime="@%sBest#Text" % tile,
                            medal="@%sMedal#Image" % tile)])


def level_selection_scene():
    sc = Scene()
    camera(sc)
    canvas(sc, "SelectCanvas")
    background(sc, "Background", "SelectCanvas")
    label(sc, "SelectTitle", "SelectCanvas", 40, 24, 700, 70, "SELECT LEVEL", 56, INK, "middleLeft")
    panel(sc, "ScoreBox", "SelectCanvas", 920, 24, 320, 80)
    label(sc, "ScoreCaption", "ScoreBox", 20, 6, 280, 28, "TOTAL SCORE", 20, DIM)
    label(sc, "TotalScore", "ScoreBox", 20, 34, 280, 40, "0", 36, ACCENT)
    # Two views side by side; the animator slides them by a screen width.
    for v in range(2):
        view = "View%d" % (v + 1)
        sc.add(view, parent="SelectCanvas", components=[rect(v * 1280, 150, 1280, 400)])
        for i in range(10):
            n = v * 10 + i + 1
            level_tile(sc, view, n, 150 + (i % 5) * 200, 8 + (i // 5) * 196)
    tracks = [{"parameter": "Arrow", "target": "@View1", "property": "anchoredPosition",
               "whenFalse": [0, 150], "whenTrue": [-1280, 150], "duration": 0.35},
              {"parameter": "Arrow", "target": "@View2", "property": "anchoredPosition",
               "whenFalse": [1280, 150], "whenTrue": [0, 150], "duration": 0.35}]
    sc.add("ViewAnimator", components=[comp("Animator", parameters={"Arrow": False},
                                            tracks=tracks)])
    button(sc, "LeftArrow", "SelectCanvas", 40, 290, 100, 120, "<",
           [("@Select#levelselection", "Leftarrowfn")], STEEL, 60, interactable=False)
    button(sc, "RightArrow", "SelectCanvas", 1140, 290, 100, 120, ">",
           [("@Select#levelselection", "rightarrowfn")], STEEL, 60)
    button(sc, "BackButton", "SelectCanvas", 40, 620, 200, 70, "BACK",
           [("@Select#levelselection", "back")], STEEL, 30)
    sc.add("Select", components=[comp("levelselection",
                                      levelselectionanimotor="@ViewAnimator#Animator",
                                      rightarrow="@RightArrow#Button",
                                      leftarrow="@LeftArrow#Button",
                                      totalscore="@TotalScore#Text")])
    return sc


# --- loading --------------------------------------------------------------------------------

def loading_scene():
    sc = Scene()
    camera(sc)
    canvas(sc, "LoadingCanvas")
    background(sc, "Background", "LoadingCanvas")
    label(sc, "LoadingTitle", "LoadingCanvas", 140, 120, 1000, 90, "LOADING", 72)
    label(sc, "Counter", "LoadingCanvas", 440, 230, 400, 110, "0", 96, ACCENT)
    # Where the counter stood, a level that could not be opened says why.
    label(sc, "LoadError", "LoadingCanvas", 140, 230, 1000, 110, "", 34, ACCENT, active=False)
    sc.add("Counting", components=[comp("LoadingPercentage", levelTime="@Counter#Text")])
    panel(sc, "InstructionPanel", "LoadingCanvas", 140, 400, 1000, 260)
    label(sc, "TipHeader", "InstructionPanel", 30, 16, 940, 40, "DRIVING TIP", 26, DIM)
    label(sc, "InfoText", "InstructionPanel", 30, 64, 940, 180, "", 26, INK, "upperLeft",
          active=False)
    sc.add("Tip", components=[comp("text1", InfoText="@InfoText#Text",
                                   instructionpanel="@InstructionPanel")])
    sc.add("Loader", components=[comp("loadingscript", title="@LoadingTitle#Text",
                                      counter="@Counter", message="@LoadError#Text")])
    return sc


def main():
    written = [splash_scene().write("splash"), main_menu_scene().write("mainmenu"),
               garage_scene().write("garage"), level_selection_scene().write("levelselection"),
               loading_scene().write("loading")]
    build_path = os.path.join(SCENES, "build.json")
    with open(build_path) as f:
        current = json.load(f)["scenes"]
    # The level scenes follow the front end in level order, as far as they exist yet.
    levels = ["scene%d" % i for i in range(1, 9)]
    order = ["splash", "mainmenu", "garage", "levelselection", "loading"] + \
        [s for s in levels if os.path.exists(os.path.join(SCENES, s + ".json"))]
    rest = [s for s in current if s not in order and s not in levels]  # fixture scenes
    with open(build_path, "w") as f:
        json.dump({"scenes": order + rest}, f)
        f.write("\n")
    for p in written:
        print(os.path.relpath(p, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
